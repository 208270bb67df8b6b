declare const __QB_SERVICE_HOST__: string;
declare const __QB_CLIENT_VERSION__: string;
