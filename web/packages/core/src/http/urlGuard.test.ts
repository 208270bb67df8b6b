import { describe, expect, test } from "vitest";
import { RoleSessionError } from "../errors";
import { guardUrl } from "./urlGuard";

const BASE = "https://school.test";

describe("guardUrl for API paths", () => {
  test.each([
    ["plain API path", "/api/org/users", "https://school.test/api/org/users"],
    ["query kept", "/api/org/users?role=teacher", "https://school.test/api/org/users?role=teacher"],
    ["query key that only begins with a secret word", "/api/x?tokens=1", "https://school.test/api/x?tokens=1"],
    ["dots inside a segment", "/api/files/a..b", "https://school.test/api/files/a..b"],
    ["encoded slash after the query mark", "/api/x?q=%2F", "https://school.test/api/x?q=%2F"],
  ])("accepts %s", (_label, path, expected) => {
    expect(guardUrl(path, BASE)).toBe(expected);
  });

  test.each([
    ["dot-dot segment", "/api/../admin"],
    ["dot segment", "/api/./users"],
    ["trailing dot-dot", "/api/users/.."],
    ["encoded slash, lower case", "/api/a%2fb"],
    ["encoded slash, upper case", "/api/a%2Fb"],
    ["encoded dot", "/api/%2e%2e/x"],
    ["encoded backslash", "/api/a%5Cb"],
    ["encoded percent", "/api/a%252fb"],
    ["double slash", "/api//users"],
    ["prefix in capitals", "/API/users"],
    ["no prefix", "/uploads/a.png"],
    ["absolute URL", "https://evil.test/api/x"],
    ["protocol-relative URL", "//evil.test/api/x"],
    ["backslash", "/api\\x"],
    ["backslashes that the URL parser would read as a climb out", "/api/x\\..\\auth/logout"],
    ["fragment", "/api/x#y"],
    ["space", "/api/x y"],
    ["tab", "/api/x\ty"],
    ["line feed", "/api/x\ny"],
    ["query key token", "/api/x?token=1"],
    ["query key access_token", "/api/x?a=1&access_token=2"],
    ["query key Password in mixed case", "/api/x?PassWord=2"],
    ["query key Authorization", "/api/x?AUTHORIZATION=2"],
    ["query key written with percent escapes", "/api/x?%74oken=1"],
    ["not text", 42],
  ])("refuses %s", (_label, path) => {
    let thrown: unknown;
    try {
      guardUrl(path, BASE);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(RoleSessionError);
    expect(thrown).toMatchObject({ kind: "validation", code: "URL_NOT_ALLOWED", message: "请求地址不受支持" });
  });

  test.each([
    ["missing", undefined],
    ["not http", "ftp://school.test"],
    ["no scheme", "school.test"],
  ])("a base origin that is %s is a configuration error", (_label, base) => {
    expect(() => guardUrl("/api/x", base)).toThrow(expect.objectContaining({ kind: "configuration" }));
  });
});

describe("guardUrl for images", () => {
  const longName = "a".repeat(1_024 - "/uploads/.png".length);
  test.each([
    ["upload PNG", "/uploads/2024/a.png"],
    ["upload extension in capitals", "/uploads/a.PNG"],
    ["upload JPEG", "/uploads/a.jpeg"],
    ["upload WebP", "/uploads/x/y_z-1.webp"],
    ["submission image", "/api/mistakes/m1/submissions/s_2/images/i-3"],
    ["path of 1,024 characters", `/uploads/${longName}.png`],
  ])("accepts %s", (_label, path) => {
    expect(guardUrl(path, BASE, true)).toBe(BASE + path);
  });

  test.each([
    ["gif", "/uploads/a.gif"],
    ["upload with a query", "/uploads/a.png?v=1"],
    ["upload with an empty query", "/uploads/a.png?"],
    ["path of 1,025 characters", `/uploads/${longName}a.png`],
    ["dot-dot inside uploads", "/uploads/../api/a.png"],
    ["double slash inside uploads", "/uploads//a.png"],
    ["ordinary API path", "/api/org/users"],
    ["submission path with a query", "/api/mistakes/m/submissions/s/images/i?x=1"],
    ["submission path in capitals", "/API/mistakes/m/submissions/s/images/i"],
  ])("refuses %s", (_label, path) => {
    expect(() => guardUrl(path, BASE, true)).toThrow(expect.objectContaining({ code: "URL_NOT_ALLOWED" }));
  });
});
