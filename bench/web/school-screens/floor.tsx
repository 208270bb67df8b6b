// The floor of the school-screens benchmark: React 18 drawing the same rows as the screens, as
// plain markup with no checks, no derived figures and no design-system parts.
import { useState } from "react";

export interface FloorPage {
  readonly heading: string;
  /** Each list of the screen: its rows, each row its title, subtitle and trailing texts. */
  readonly lists: ReadonlyArray<ReadonlyArray<ReadonlyArray<string>>>;
}

export function FloorScreen({ page }: { page: FloorPage }) {
  return (
    <section data-floor-ready="">
      <h1>{page.heading}</h1>
      {page.lists.map((rows, listIndex) => (
        <ul key={listIndex}>
          {rows.map((cells, rowIndex) => (
            <li key={rowIndex}>
              {cells.map((cell, cellIndex) => (
                <span key={cellIndex}>{cell}</span>
              ))}
            </li>
          ))}
        </ul>
      ))}
    </section>
  );
}

export interface FloorStudent {
  readonly id: string;
  readonly name: string;
  readonly username: string;
  readonly student_no: string;
  /** The row's texts as the students screen draws them. */
  readonly cells: ReadonlyArray<string>;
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
        {shown.map((student) => (
          <li key={student.id}>
            {student.cells.map((cell, index) => (
              <span key={index}>{cell}</span>
            ))}
          </li>
        ))}
      </ul>
    </section>
  );
}
