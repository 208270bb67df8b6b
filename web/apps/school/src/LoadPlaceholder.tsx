// What a screen shows before its first record: the loading line, or the load error's text with
// a retry button. `uiPrefix` names the parts: `<prefix>.loading`, `.error`, `.retry`.
import { errorText, translate } from "@quillbrook/core";
import { Button, Card, EmptyState } from "@quillbrook/design-system";

export function LoadPlaceholder({
  locale,
  loading,
  error,
  onRetry,
  uiPrefix,
}: {
  locale: string;
  loading: boolean;
  error: unknown;
  onRetry: () => void;
  uiPrefix: string;
}) {
  if (loading) {
    return (
      <Card padded role="status" data-ui-id={`${uiPrefix}.loading`}>
        {translate(locale, "common.loading")}
      </Card>
    );
  }
  return (
    <EmptyState
      icon="warning"
      title={translate(locale, "common.error.generic")}
      description={errorText(error, locale)}
      data-ui-id={`${uiPrefix}.error`}
      action={
        <Button onClick={onRetry} data-ui-id={`${uiPrefix}.retry`}>
          {translate(locale, "common.retry")}
        </Button>
      }
    />
  );
}
