import { TriangleAlert } from "lucide-react";
import { Component, type ReactNode } from "react";
import { Button } from "./components/button";
import { EmptyState } from "./components/empty-state";

interface State {
  error: Error | null;
}

/**
 * What a screen shows when its code cannot be loaded (the page is older than the running
 * program, so its chunk names are gone) or it fails while drawing: the reason and a way to
 * load the page afresh, instead of an empty window.
 */
export class ScreenErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown) {
    console.error("Screen failed:", error);
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <EmptyState
        icon={TriangleAlert}
        title="This screen could not be shown"
        text={this.state.error.message}
        className="min-h-[60vh]"
        action={<Button onClick={() => location.reload()}>Reload</Button>}
      />
    );
  }
}
