// The floor for the first-render benchmark: React 18 rendering one small sign-in form.
import { createRoot } from "react-dom/client";

function Form() {
  return (
    <form data-bench-ready="1">
      <label>
        账号 <input name="account" />
      </label>
      <label>
        密码 <input name="password" type="password" />
      </label>
      <button type="submit">登录</button>
    </form>
  );
}

const root = document.getElementById("root");
if (root) createRoot(root).render(<Form />);
