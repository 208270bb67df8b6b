export const DEMO_PASSWORD: string;
export const DEMO_SMS_CODE: string;
