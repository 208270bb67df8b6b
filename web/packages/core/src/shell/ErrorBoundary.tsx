// Contains a screen that fails to render: the frame stays usable and the user can retry or go
// home instead of facing a blank window.
import { Button, EmptyState } from "@quillbrook/design-system";
import { Component, type ReactNode } from "react";
import { translate } from "../i18n";

export interface ErrorBoundaryProps {
  locale: string;
  homeHref: string;
  children?: ReactNode;
  /** Called by the retry button after the error is cleared. */
  onRetry?: () => void;
  /** Called by the home button after the error is cleared and the hash is set. */
  onReset?: () => void;
  /** A change of this value (the route) clears the error, so that navigating away recovers. */
  resetKey?: unknown;
}

interface ErrorBoundaryState {
  hasError: boolean;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { hasError: false };

  static getDerivedStateFromError(): ErrorBoundaryState {
    return { hasError: true };
  }

  override componentDidUpdate(previous: ErrorBoundaryProps): void {
    if (this.state.hasError && previous.resetKey !== this.props.resetKey) this.setState({ hasError: false });
  }

  private readonly retry = () => {
    this.setState({ hasError: false });
    this.props.onRetry?.();
  };

  private readonly goHome = () => {
    this.setState({ hasError: false });
    try {
      window.location.hash = this.props.homeHref;
    } catch {
      // Without a location there is nowhere to go; the cleared error is all that can be done.
    }
    this.props.onReset?.();
  };

  override render(): ReactNode {
    if (!this.state.hasError) return this.props.children;
    const { locale } = this.props;
    return (
      <EmptyState
        role="alert"
        icon="warning"
        data-ui-id="core.shell.boundary"
        title={translate(locale, "common.error.boundaryTitle")}
        description={translate(locale, "common.error.boundaryDesc")}
        action={
          <div className="vq-row">
            <Button variant="primary" onClick={this.retry} data-ui-id="core.shell.boundaryRetry">
              {translate(locale, "common.retry")}
            </Button>
            <Button variant="secondary" onClick={this.goHome} data-ui-id="core.shell.boundaryHome">
              {translate(locale, "common.backHome")}
            </Button>
          </div>
        }
      />
    );
  }
}
