import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { WindowedList } from "./windowed-list";

describe("WindowedList", () => {
  it("renders only the rows in view and follows the scroll position", () => {
    const items = Array.from({ length: 10_000 }, (_, index) => `Row ${index}`);
    render(
      <WindowedList
        aria-label="Rows"
        items={items}
        rowHeight={20}
        height={100}
        overscan={2}
        getKey={(item) => item}
        renderRow={(item) => <span>{item}</span>}
      />,
    );
    expect(screen.getAllByRole("listitem")).toHaveLength(7);
    expect(screen.getByText("Row 0")).toBeInTheDocument();

    fireEvent.scroll(screen.getByRole("list", { name: "Rows" }), {
      target: { scrollTop: 100_000 },
    });
    expect(screen.queryByText("Row 0")).not.toBeInTheDocument();
    expect(screen.getByText("Row 5000")).toBeInTheDocument();
    expect(screen.getByText("Row 5004")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").length).toBeLessThanOrEqual(9);
  });
});
