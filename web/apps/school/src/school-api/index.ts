// The school edition's typed layer over the service: request operations, checked records, the
// shared fixed lists and the CSV files of exports.
export * from "./accounts";
export { cleanCsvFilename, csvBytes, csvFile, CSV_MEDIA_TYPE, DEFAULT_CSV_FILENAME, type DownloadFile } from "./csv";
export * from "./devices";
export * from "./drilldown";
export { SCHOOL_ERRORS, SchoolApiError, type SchoolErrorCode } from "./errors";
export * from "./figures";
export * from "./lists";
export * from "./overview";
export { idSegment, subjectSegment, withQuery } from "./paths";
export * from "./people";
export * from "./requests";
