// Fixed errors that the request layer raises.
import { RoleSessionError } from "../errors";

export function timeoutError(): RoleSessionError {
  return new RoleSessionError("network", "REQUEST_TIMEOUT", "连接超时，请稍后重试");
}

export function connectionError(): RoleSessionError {
  return new RoleSessionError("network", "NETWORK_ERROR", "连接失败，请检查网络后重试");
}

export function urlRefusedError(): RoleSessionError {
  return new RoleSessionError("validation", "URL_NOT_ALLOWED", "请求地址不受支持");
}

export function baseOriginError(): RoleSessionError {
  return new RoleSessionError("configuration", "BASE_URL_INVALID", "服务地址未配置");
}

export function multipartInvalidError(): RoleSessionError {
  return new RoleSessionError("validation", "MULTIPART_INVALID", "文件上传请求无效");
}

export function uploadTimeoutInvalidError(): RoleSessionError {
  return new RoleSessionError("validation", "INVALID_UPLOAD_TIMEOUT", "上传时限须为 1 至 15000 毫秒");
}

export function uploadTimeoutUnexpectedError(): RoleSessionError {
  return new RoleSessionError("validation", "UPLOAD_TIMEOUT_WITHOUT_MULTIPART", "只有文件上传可以设置上传时限");
}

export function multipartRequiredError(): RoleSessionError {
  return new RoleSessionError("validation", "MULTIPART_REQUIRED", "请通过文件上传入口提交表单");
}

export function bodyInvalidError(): RoleSessionError {
  return new RoleSessionError("validation", "BODY_INVALID", "请求内容无法发送");
}

export function guestDeviceError(): RoleSessionError {
  return new RoleSessionError("validation", "GUEST_DEVICE_INVALID", "访客设备标识无效");
}

export function imageTooLargeError(): RoleSessionError {
  return new RoleSessionError("protocol", "IMAGE_TOO_LARGE", "图片超过 20 MiB，无法加载");
}

export function sseBodyMissingError(): RoleSessionError {
  return new RoleSessionError("protocol", "SSE_BODY_MISSING", "事件流没有内容");
}
