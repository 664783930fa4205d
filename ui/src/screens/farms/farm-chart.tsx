import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Line,
  LineChart,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import {
  SERIES_CONFIG,
  type ChartKind,
  type ChartOptions,
  type ChartRow,
  type SeriesConfig,
} from "./farm-details-data";

// Axis, grid and tooltip colours follow the theme's variables so both appearances stay legible.
const AXIS_TICK = { fill: "var(--muted-foreground)", fontSize: 12 };
const GRID_STROKE = "var(--border)";
const TOOLTIP_STYLE = {
  backgroundColor: "var(--popover)",
  border: "1px solid var(--border)",
  borderRadius: "0.5rem",
  color: "var(--popover-foreground)",
};
const PRIMARY = "var(--primary)";

export interface ChartInput {
  kind: ChartKind;
  data: ChartRow[];
  config?: SeriesConfig;
  options?: ChartOptions;
}

interface PieLabelProps {
  name?: string | number;
  percent?: number;
}

const pieSliceLabel = ({ name, percent }: PieLabelProps) =>
  `${name ?? ""} ${Math.round((percent ?? 0) * 100)}%`;

/** One chart filling its parent's width at the given height. */
export function FarmChart({
  kind,
  data,
  config = SERIES_CONFIG,
  options = {},
  height,
  pieRadius,
}: ChartInput & { height: number; pieRadius: number }) {
  const legendFormatter = (value: string) => config[value]?.label ?? value;
  // Legend and tooltip list the series in the order they are drawn, not alphabetically.
  const seriesKeys = [...(options.bars ?? []), ...(options.lines ?? [])].map((s) => s.dataKey);
  const inSeriesOrder = (item: { dataKey?: unknown }) => seriesKeys.indexOf(String(item.dataKey));
  const tooltipProps = {
    contentStyle: TOOLTIP_STYLE,
    labelStyle: { color: "var(--popover-foreground)" },
    itemStyle: { color: "var(--popover-foreground)" },
    cursor: { fill: "var(--muted)", opacity: 0.5 },
  };

  if (kind === "bar") {
    const bars = options.bars?.length ? options.bars : [{ dataKey: "value", fill: PRIMARY }];
    return (
      <ResponsiveContainer width="100%" height={height}>
        <BarChart data={data} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke={GRID_STROKE} />
          <XAxis dataKey={options.xAxisKey ?? "month"} tick={AXIS_TICK} stroke={GRID_STROKE} />
          <YAxis
            tick={AXIS_TICK}
            stroke={GRID_STROKE}
            width={56}
            allowDecimals={!options.wholeNumbers}
          />
          <Tooltip
            {...tooltipProps}
            itemSorter={inSeriesOrder}
            formatter={seriesFormatter(config)}
          />
          <Legend formatter={legendFormatter} itemSorter={inSeriesOrder} />
          {bars.map((bar) => (
            <Bar key={bar.dataKey} dataKey={bar.dataKey} fill={bar.fill} radius={[4, 4, 0, 0]}>
              {/* A single series whose rows carry their own colour (e.g. health statuses). */}
              {bars.length === 1 &&
                data.map((row, index) =>
                  row.fill ? <Cell key={index} fill={String(row.fill)} /> : null,
                )}
            </Bar>
          ))}
        </BarChart>
      </ResponsiveContainer>
    );
  }

  if (kind === "line") {
    const lines = options.lines?.length ? options.lines : [{ dataKey: "value", stroke: PRIMARY }];
    return (
      <ResponsiveContainer width="100%" height={height}>
        <LineChart data={data} margin={{ top: 8, right: 16, bottom: 0, left: 0 }}>
          <CartesianGrid strokeDasharray="3 3" stroke={GRID_STROKE} />
          <XAxis dataKey={options.xAxisKey ?? "week"} tick={AXIS_TICK} stroke={GRID_STROKE} />
          <YAxis
            tick={AXIS_TICK}
            stroke={GRID_STROKE}
            width={56}
            allowDecimals={!options.wholeNumbers}
          />
          <Tooltip
            {...tooltipProps}
            cursor={{ stroke: GRID_STROKE }}
            itemSorter={inSeriesOrder}
            formatter={seriesFormatter(config)}
          />
          <Legend formatter={legendFormatter} itemSorter={inSeriesOrder} />
          {lines.map((line) => (
            <Line
              key={line.dataKey}
              type="monotone"
              dataKey={line.dataKey}
              stroke={line.stroke}
              strokeWidth={2}
            />
          ))}
        </LineChart>
      </ResponsiveContainer>
    );
  }

  if (kind === "pie") {
    return (
      <ResponsiveContainer width="100%" height={height}>
        <PieChart>
          <Pie
            data={data}
            dataKey="value"
            nameKey="name"
            cx="50%"
            cy="50%"
            outerRadius={pieRadius}
            stroke="var(--card)"
            labelLine={false}
            label={pieSliceLabel}
            isAnimationActive={false}
          >
            {data.map((row) => (
              <Cell key={String(row.name)} fill={String(row.fill)} />
            ))}
          </Pie>
          <Tooltip {...tooltipProps} />
        </PieChart>
      </ResponsiveContainer>
    );
  }

  return null;
}

function seriesFormatter(config: SeriesConfig) {
  return (value: unknown, name: unknown) => {
    const key = String(name);
    return [String(value), config[key]?.label ?? key] as [string, string];
  };
}

export interface ChartExpandDialogProps extends ChartInput {
  isOpen: boolean;
  onDismiss: () => void;
  title: string;
  description?: string;
}

export function ChartExpandDialog({
  isOpen,
  onDismiss,
  title,
  description,
  ...chart
}: ChartExpandDialogProps) {
  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onDismiss()}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-4xl">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          {description ? (
            <DialogDescription>{description}</DialogDescription>
          ) : (
            <DialogDescription className="sr-only">{title}</DialogDescription>
          )}
        </DialogHeader>
        <div className="h-[500px] w-full min-w-0">
          <FarmChart {...chart} height={500} pieRadius={150} />
        </div>
      </DialogContent>
    </Dialog>
  );
}
