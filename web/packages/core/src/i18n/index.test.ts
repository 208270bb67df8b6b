// @vitest-environment jsdom
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import en from "./catalogs/en.json";
import {
  beginLocaleRequest,
  detectLocale,
  initialLocale,
  isCatalogLoaded,
  isSupportedLocale,
  loadCatalog,
  LOCALE_STORAGE_KEY,
  localeDirection,
  localeLanguageTag,
  localeNames,
  normalizeLanguageTag,
  readStoredLocale,
  storeLocale,
  supportedLocales,
  translate,
  translatePair,
  type Locale,
} from "./index";

const catalogDir = join(__dirname, "catalogs");

function readCatalog(locale: string): Record<string, string> {
  return JSON.parse(readFileSync(join(catalogDir, `${locale}.json`), "utf8")) as Record<string, string>;
}

describe("locales", () => {
  test("are the 21 tags in the selector's order, one catalog file each", () => {
    expect(supportedLocales).toEqual([
      "zh", "zh-TW", "en", "es", "fr", "de", "pt-BR", "ru", "ja", "ko", "ar",
      "hi", "bn", "id", "it", "tr", "vi", "th", "nl", "pl", "ur",
    ]);
    const files = readdirSync(catalogDir).filter((name) => name.endsWith(".json"));
    expect(files.map((name) => name.replace(/\.json$/, "")).sort()).toEqual([...supportedLocales].sort());
  });

  test("each has its own name", () => {
    expect(Object.keys(localeNames)).toEqual([...supportedLocales]);
    for (const locale of supportedLocales) expect(localeNames[locale].trim()).not.toBe("");
    expect(localeNames).toMatchObject({ zh: "简体中文", vi: "Tiếng Việt", nl: "Nederlands" });
  });

  test.each(supportedLocales.map((locale) => [locale]))("%s has its direction and language tag", (locale) => {
    const rightToLeft = locale === "ar" || locale === "ur";
    expect(localeDirection(locale)).toBe(rightToLeft ? "rtl" : "ltr");
    expect(localeLanguageTag(locale)).toBe(locale === "zh" ? "zh-CN" : locale);
  });

  test.each<[unknown, boolean]>([
    ["pt-BR", true],
    ["zh-TW", true],
    ["pt", false],
    ["ZH", false],
    ["zh-HK", false],
    ["en-XA", false],
    [" en", false],
    [null, false],
    [7, false],
  ])("isSupportedLocale(%j) is %s", (value, expected) => {
    expect(isSupportedLocale(value)).toBe(expected);
    expect(isCatalogLoaded(value)).toBe(expected);
  });

  test("loadCatalog resolves for a supported tag and rejects anything else", async () => {
    await expect(loadCatalog("ar")).resolves.toBeUndefined();
    await expect(loadCatalog("xx")).rejects.toThrow(Error);
    await expect(loadCatalog(undefined)).rejects.toThrow(Error);
  });
});

describe("normalizeLanguageTag and detectLocale", () => {
  // A parseable tag of exactly 81 characters, and the same tag one character shorter.
  const tag81 = `fr-x-${"abcdefgh-".repeat(9)}`.slice(0, 81);
  const tag80 = tag81.slice(0, 80);

  test.each<[string, unknown, Locale | null]>([
    ["Hong Kong Chinese", "zh-HK", "zh-TW"],
    ["Macao Chinese", "zh-MO", "zh-TW"],
    ["Traditional script", "zh-Hant", "zh-TW"],
    ["Traditional script wins over the region", "zh-Hant-CN", "zh-TW"],
    ["Simplified script wins over the region", "zh-Hans-HK", "zh"],
    ["Singapore Chinese", "zh-SG", "zh"],
    ["mainland Chinese", "zh-CN", "zh"],
    ["European Portuguese", "pt-PT", "pt-BR"],
    ["bare Portuguese", "pt", "pt-BR"],
    ["British English", "en-GB", "en"],
    ["upper-case tag", "DE-AT", "de"],
    ["unsupported language", "sv-SE", null],
    ["underscore is no tag", "en_US", null],
    ["empty text", "", null],
    ["not a text", 42, null],
    ["81 characters", tag81, null],
    ["80 characters", tag80, "fr"],
  ])("%s: %j", (_label, tag, expected) => {
    expect(normalizeLanguageTag(tag)).toBe(expected);
  });

  test.each<[string, readonly unknown[], Locale]>([
    ["first supported entry wins", ["sv", "fr-CA", "de"], "fr"],
    ["nothing supported", ["sv"], "en"],
    ["unparsable entries are skipped", ["!!", "ja-JP"], "ja"],
    ["an overlong entry is skipped", [tag81, "de"], "de"],
    ["the 32nd entry is still considered", [...Array(31).fill("sv"), "ko"], "ko"],
    ["the 33rd entry is never considered", [...Array(32).fill("sv"), "ko"], "en"],
  ])("%s", (_label, languages, expected) => {
    expect(detectLocale(languages)).toBe(expected);
  });

  describe("with the browser's languages", () => {
    afterEach(() => vi.unstubAllGlobals());

    test.each<[string, { languages: string[]; language?: string }, Locale]>([
      ["uses the preferred-languages list", { languages: ["zh-Hant-TW", "en"], language: "en" }, "zh-TW"],
      ["an empty list falls back to the primary language", { languages: [], language: "ru-RU" }, "ru"],
      ["no primary language either gives English", { languages: [], language: "" }, "en"],
    ])("%s", (_label, browser, expected) => {
      vi.stubGlobal("navigator", browser);
      expect(detectLocale()).toBe(expected);
    });

    test("an explicitly empty list also falls back to the primary language", () => {
      vi.stubGlobal("navigator", { languages: ["de"], language: "it-IT" });
      expect(detectLocale([])).toBe("it");
    });
  });
});

describe("stored locale", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.unstubAllGlobals());

  test("a stored supported tag is read back and wins over detection", () => {
    storeLocale("ja");
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBe("ja");
    expect(readStoredLocale()).toBe("ja");
    expect(initialLocale()).toBe("ja");
  });

  test.each([["zh-HK"], ["ZH"], [" en"], [""]])("stored %j is ignored and the locale is detected", (value) => {
    localStorage.setItem(LOCALE_STORAGE_KEY, value);
    vi.stubGlobal("navigator", { languages: ["nl-BE"], language: "nl-BE" });
    expect(readStoredLocale()).toBeNull();
    expect(initialLocale()).toBe("nl");
  });

  test("null forgets the choice; other values leave it alone", () => {
    storeLocale("ko");
    for (const value of ["xx", "KO", undefined, 3]) storeLocale(value);
    expect(readStoredLocale()).toBe("ko");
    storeLocale(null);
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBeNull();
  });

  test("storage that throws is ignored", () => {
    const failing = () => {
      throw new DOMException("quota", "QuotaExceededError");
    };
    vi.stubGlobal("localStorage", { getItem: failing, setItem: failing, removeItem: failing });
    vi.stubGlobal("navigator", { languages: ["tr"], language: "tr" });
    expect(() => storeLocale("de")).not.toThrow();
    expect(() => storeLocale(null)).not.toThrow();
    expect(readStoredLocale()).toBeNull();
    expect(initialLocale()).toBe("tr");
  });
});

describe("beginLocaleRequest", () => {
  test("only the latest request stays current", () => {
    const first = beginLocaleRequest();
    expect(first()).toBe(true);
    const second = beginLocaleRequest();
    expect(first()).toBe(false);
    expect(second()).toBe(true);
  });
});

describe("translate", () => {
  test.each<[string, string, string, Record<string, string | number> | undefined, string]>([
    ["the locale's own text", "fr", "common.close", undefined, "Fermer"],
    ["an unsupported tag reads English", "sv", "common.close", undefined, "Close"],
    ["a tag in the wrong case is unsupported", "FR", "common.close", undefined, "Close"],
    ["an unknown key shows as itself", "fr", "no.such.key", undefined, "no.such.key"],
    ["an inherited property is no key", "de", "constructor", undefined, "constructor"],
    ["arguments are filled in", "zh", "common.greeting.morning", { name: "李雷" }, "早上好，李雷"],
    ["an argument inside a right-to-left text", "ar", "media.pageLabel", { index: 3 }, "الصفحة 3"],
    ["values that do not fit show the key", "en", "common.greeting.evening", undefined, "common.greeting.evening"],
  ])("%s", (_label, locale, key, values, expected) => {
    expect(translate(locale, key, values)).toBe(expected);
  });

  test.each<[Locale, string, Record<string, number>, string]>([
    ["en", "common.unreadCount", { count: 0 }, "No unread messages"],
    ["en", "common.unreadCount", { count: 1 }, "1 unread message"],
    ["en", "common.unreadCount", { count: 1200 }, "1,200 unread messages"],
    ["ru", "common.unreadCount", { count: 1 }, "1 непрочитанное сообщение"],
    ["ru", "common.unreadCount", { count: 3 }, "3 непрочитанных сообщения"],
    ["ru", "common.unreadCount", { count: 11 }, "11 непрочитанных сообщений"],
    ["ru", "common.unreadCount", { count: 21 }, "21 непрочитанное сообщение"],
    ["pl", "media.capturedPages", { count: 0 }, "Brak stron"],
    ["pl", "media.capturedPages", { count: 1 }, "Zrobiono 1 stronę"],
    ["pl", "media.capturedPages", { count: 4 }, "Zrobiono 4 strony"],
    ["pl", "media.capturedPages", { count: 12 }, "Zrobiono 12 stron"],
    ["pl", "media.capturedPages", { count: 22 }, "Zrobiono 22 strony"],
    ["ar", "media.confirmUpload", { count: 1 }, "رفع صفحة واحدة"],
    ["ar", "media.confirmUpload", { count: 2 }, "رفع صفحتين"],
    ["ar", "media.confirmUpload", { count: 3 }, "رفع 3 صفحات"],
    ["ar", "media.confirmUpload", { count: 11 }, "رفع 11 صفحة"],
    ["ar", "media.confirmUpload", { count: 100 }, "رفع 100 صفحة"],
    ["fr", "homework.overdueDays", { days: 1 }, "En retard de 1 jour"],
    ["fr", "homework.overdueDays", { days: 2 }, "En retard de 2 jours"],
    ["fr", "media.confirmUpload", { count: 1000000 }, "Envoyer 1\u202f000\u202f000 de pages"],
    ["ja", "media.capturedPages", { count: 5 }, "5 ページ撮影済み"],
    ["bn", "common.unreadCount", { count: 5 }, "5টি না-পড়া বার্তা"],
    ["de", "homework.dueRemainingHoursMins", { hours: 1, minutes: 5 }, "Noch 1 Stunde und 5 Minuten"],
  ])("%s %s with %j", (locale, key, values, expected) => {
    expect(translate(locale, key, values)).toBe(expected);
  });
});

describe("translatePair", () => {
  const search = ["查询", "Search"] as const;

  test.each<[string, string]>([
    ["zh", "查询"],
    ["zh-TW", "Search"],
    ["ar", "Search"],
    ["xx", "Search"],
  ])("%s gets %s", (locale, expected) => {
    expect(translatePair(locale, search)).toBe(expected);
  });

  test("formats with values, and shows a text that does not compile as it stands", () => {
    expect(translatePair("zh", ["共 {count} 项", "{count} items"], { count: 3 })).toBe("共 3 项");
    expect(translatePair("en", ["坏 {", "Broken {"])).toBe("Broken {");
  });
});

describe("catalog texts", () => {
  // The administrator frame's texts are fixed; the catalogs must carry them exactly.
  test.each<[Locale, string, string]>([
    ["zh", "nav.school.overview", "总览"],
    ["zh", "nav.school.teaching", "教学"],
    ["en", "nav.school.teaching", "Teaching"],
    ["zh", "nav.school.operations", "教务"],
    ["zh", "nav.school.messages", "消息"],
    ["en", "nav.school.messages", "Messages"],
    ["zh", "nav.school.account", "我的"],
    ["zh", "common.all", "全部"],
    ["zh", "common.cancel", "取消"],
    ["zh", "common.close", "关闭"],
    ["en", "common.close", "Close"],
    ["zh", "common.confirm", "确认"],
    ["zh", "common.delete", "删除"],
    ["zh", "common.save", "保存"],
    ["zh", "common.refresh", "刷新"],
    ["en", "common.refresh", "Refresh"],
    ["zh", "common.retry", "重试"],
    ["en", "common.retry", "Retry"],
    ["zh", "common.language", "界面语言"],
    ["zh", "common.mainNav", "主导航"],
    ["en", "common.mainNav", "Main navigation"],
    ["zh", "common.notifications", "消息通知"],
    ["zh", "common.markAllRead", "全部标为已读"],
    ["zh", "common.readReceiptConfirmed", "已记录阅读回执"],
    ["zh", "common.online", "在线"],
    ["zh", "common.offline", "离线"],
    ["zh", "common.theme.light", "浅色"],
    ["zh", "common.theme.dark", "深色"],
    ["en", "common.role.school", "School"],
    ["en", "common.role.teacher", "Teacher"],
    ["en", "common.role.student", "Student"],
    ["zh", "common.greeting.morning", "早上好，{name}"],
    ["zh", "common.greeting.evening", "晚上好，{name}"],
    ["en", "common.greeting.evening", "Good evening, {name}"],
    ["zh", "common.error.generic", "暂时无法加载内容，请稍后重试。"],
    ["en", "common.error.generic", "Content is temporarily unavailable. Please try again."],
    ["zh", "common.error.server", "服务暂时不可用，请稍后重试。"],
    ["en", "common.error.server", "Service temporarily unavailable. Please try again later."],
    ["zh", "common.error.notFoundTitle", "此页面不在当前应用中"],
    ["zh", "common.error.notFoundDesc", "请返回首页，继续查看当前身份的内容。"],
    ["zh", "school.emptyPrintAgent", "尚未绑定校级打印代理"],
    ["en", "school.emptyPrintAgent", "No school print agent linked"],
    ["en", "school.overview.anomaliesTitle", "Alerts & approvals"],
    ["en", "school.overview.anomaliesEmptyDesc", "Submissions, approvals, and print agents are operating normally."],
    ["zh", "school.overview.pendingApprovals", "待审发布"],
    ["zh", "school.overview.statusPendingApproval", "待审核"],
    ["zh", "auth.title", "登录"],
    ["zh", "auth.loginButton", "登录"],
    ["zh", "auth.passwordLabel", "密码"],
    ["en", "auth.passwordLabel", "Password"],
    ["en", "auth.forgotPassword", "Forgot password"],
    ["en", "auth.showPassword", "Show password"],
    ["zh", "auth.backToLogin", "返回密码登录"],
    ["en", "auth.backToLogin", "Back to password sign in"],
    ["zh", "auth.backToSignIn", "返回登录"],
    ["en", "auth.smsLogin", "Sign in with SMS"],
    ["zh", "auth.smsPhoneLabel", "手机号"],
    ["en", "auth.smsPhoneLabel", "Mobile number"],
    ["zh", "auth.smsPhoneHint", "暂时仅支持中国大陆手机号"],
    ["en", "auth.smsPhoneHint", "Only mainland China mobile numbers are supported for now"],
    ["en", "auth.smsCodeLabel", "6-digit verification code"],
    ["zh", "auth.smsResendIn", "{seconds} 秒后可重发"],
    ["en", "auth.registerAccount", "Register"],
    ["zh", "auth.registerName", "姓名"],
    ["en", "auth.registerName", "Name"],
    ["zh", "auth.registerSubmit", "注册并登录"],
    ["en", "auth.registerSubmit", "Register and sign in"],
    ["zh", "auth.selfRegisterHint", "可使用手机号注册独立账号；学校账号问题请联系学校管理员。"],
    ["en", "auth.schoolAdminHint", "New here or need help accessing your account? Contact your school administrator."],
    ["en", "auth.subtitle.school", "A clearer picture of teaching across your school"],
    ["zh", "auth.consentRequired", "请阅读并同意当前版本的隐私政策和服务条款。"],
    ["en", "auth.privacyPolicy", "Privacy Policy"],
    ["zh", "auth.termsOfService", "《服务条款》"],
    ["zh", "auth.studentActivate", "学生首次激活"],
  ])("%s %s", (locale, key, text) => {
    // A text with arguments is compared as written, through a value that restores the braces.
    const names = [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1] as string);
    const values = Object.fromEntries(names.map((name) => [name, `{${name}}`]));
    expect(translate(locale, key, values)).toBe(text);
  });

  test("the reference catalog holds the 227 keys of its 25 groups", () => {
    const groups = new Map<string, number>();
    for (const key of Object.keys(en)) {
      const group = key.slice(0, key.lastIndexOf("."));
      groups.set(group, (groups.get(group) ?? 0) + 1);
    }
    expect(Object.keys(en)).toHaveLength(227);
    expect(Object.fromEntries(groups)).toEqual({
      account: 28, "account.deletionCategory": 7, analytics: 1, auth: 42, "auth.subtitle": 4,
      common: 23, "common.error": 11, "common.greeting": 3, "common.role": 4, "common.theme": 4,
      grading: 3, homework: 11, media: 8, mistakes: 3, "nav.parent": 5, "nav.school": 5,
      "nav.student": 5, "nav.teacher": 5, "parent.home": 14, practice: 2, print: 1, school: 4,
      "school.overview": 9, "student.home": 9, "teacher.workbench": 16,
    });
  });

  // Words that these languages share with English; anything else equal to the English text
  // is an untranslated leftover.
  const sharedWithEnglish: Partial<Record<Locale, string[]>> = {
    de: ["auth.registerName", "common.offline", "common.online"],
    fr: [
      "account.deletionCategory.notifications", "common.notifications", "common.role.parent",
      "media.pageLabel", "nav.parent.messages", "nav.school.messages", "nav.teacher.classes",
      "school.overview.classes",
    ],
    it: [
      "auth.accountLabel", "auth.passwordLabel", "common.offline", "common.online",
      "nav.parent.account", "nav.parent.home", "nav.school.account", "nav.student.account",
      "nav.student.home", "nav.teacher.account",
    ],
    nl: [
      "auth.accountLabel", "common.offline", "common.online", "common.role.school",
      "nav.parent.account", "nav.school.account", "nav.student.account", "nav.teacher.account",
    ],
    pl: ["common.offline", "common.online"],
  };

  test.each(supportedLocales.filter((locale) => locale !== "en").map((locale) => [locale]))(
    "%s leaves no text in English",
    (locale) => {
      const english = en as Record<string, string>;
      const catalog = readCatalog(locale);
      const same = Object.keys(english).filter((key) => key !== "common.appName" && catalog[key] === english[key]);
      expect(same).toEqual(sharedWithEnglish[locale] ?? []);
    },
  );
});
