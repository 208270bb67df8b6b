// The floor of the school-screens benchmark: React 18 drawing the same rows as the screens, with
// the elements, attributes and buttons the screens drew (captured from them), but no checks, no
// derived figures and no design-system parts.
import { useState } from "react";
import { drawMarkup, type Markup } from "./markup";

export interface FloorPage {
  readonly heading: string;
  /** Each list of the screen as it was drawn, rows and all. */
  readonly lists: readonly Markup[];
}

export function FloorScreen({ page }: { page: FloorPage }) {
  return (
    <section data-floor-ready="">
      <h1>{page.heading}</h1>
      {page.lists.map((list, index) => drawMarkup(list, index))}
    </section>
  );
}

export interface FloorStudent {
  readonly id: string;
  readonly name: string;
  readonly username: string;
  readonly student_no: string;
  /** The row as the students screen drew it. */
  readonly row: Markup;
}

/** The same search rule as the students list: name, user name or student number, any case. */
function matches(student: FloorStudent, needle: string): boolean {
  return (
    needle === "" ||
    student.name.toLowerCase().includes(needle) ||
    student.username.toLowerCase().includes(needle) ||
    student.student_no.toLowerCase().includes(needle)
  );
}

export function FloorFilterList({ students }: { students: ReadonlyArray<FloorStudent> }) {
  const [search, setSearch] = useState("");
  const needle = search.trim().toLowerCase();
  const shown = students.filter((student) => matches(student, needle));
  return (
    <section data-floor-ready="">
      <h2>学生名册 ({shown.length})</h2>
      <input type="search" value={search} onChange={(event) => setSearch(event.target.value)} data-floor-search="" />
      <ul data-floor-list="">
        {shown.map((student) => drawMarkup(student.row, student.id))}
      </ul>
    </section>
  );
}
