// A stand-in for the shell's frame: in the app a screen is opened inside a shell that has already
// drawn its header, tabs and a first screen, so React, the design-system parts and the message
// machinery have run before. Every mode, the floor's included, draws this once before it is timed.
import { translate } from "@quillbrook/core";
import { Badge, BidiText, Button, Card, Chip, EmptyState, HairlineItem, HairlineList, Icon } from "@quillbrook/design-system";

const TABS = ["nav.school.overview", "nav.school.teaching", "nav.school.operations", "nav.school.messages", "nav.school.account"];

export function Frame() {
  return (
    <div data-frame-ready="">
      <header className="vq-row-between">
        <span>{`${translate("zh", "common.appName")} · ${translate("zh", "common.role.school")}`}</span>
        <Button variant="ghost" size="sm" aria-label={translate("zh", "common.notifications")}>
          <Icon name="bell" size={18} />
        </Button>
      </header>
      <Card padded>
        <Chip selected>{translate("zh", "common.refresh")}</Chip>
        <BidiText variant="score">3</BidiText>
      </Card>
      <HairlineList>
        <HairlineItem title={translate("zh", "common.loading")} subtitle="1" trailing={<Badge variant="warning">!</Badge>} onClick={() => undefined} />
        <HairlineItem title="2" />
      </HairlineList>
      <EmptyState title={translate("zh", "common.error.generic")} description="" />
      <nav aria-label={translate("zh", "common.mainNav")}>
        {TABS.map((key) => (
          <a key={key} href="#/">
            <Icon name="home" size={20} />
            {translate("zh", key)}
          </a>
        ))}
      </nav>
    </div>
  );
}
