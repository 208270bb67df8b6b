// The school client's record readers at a real school's size: the large data set of the fake
// service (3,000 students, 60 classes, 800 tasks), read as the screens read it.
import { bench, describe } from "vitest";

import { largeSchool } from "../../tests/fake-service/school-data.mjs";
import { buildOverview, enrolledCounts, readDrilldown, readSchoolClass, readSchoolUser } from "../../web/apps/school/src/school-api";

const school = largeSchool();
const schoolId = "sch-qingxi";
const users = JSON.parse(JSON.stringify(school.users)) as unknown[];
const classes = school.classes.map((item) => readSchoolClass(item, schoolId));
const enrolled = enrolledCounts(classes);
const drilldownReply = JSON.parse(
  JSON.stringify({ grades: [], subjects: [], tasks: school.tasks, classes: school.classes }),
) as unknown;

describe("the large school", () => {
  bench("checking 3,150 users", () => {
    for (const user of users) readSchoolUser(user, schoolId);
  });
  bench("checking the drill-down of 800 tasks and 60 classes", () => {
    readDrilldown(drilldownReply, enrolled);
  });
  bench("deriving the overview's figures and alerts", () => {
    buildOverview({ counts: {} }, readDrilldown(drilldownReply, enrolled), enrolled, [], []);
  });
});
