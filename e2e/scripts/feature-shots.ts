// Pictures of the workers, tasks, equipment and expenses screens with a little data, in both
// themes at two window sizes: `node --import tsx scripts/feature-shots.ts <folder>`.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { startSession, tempDir } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { hostCall, selectRows } from "../support/host.ts";

const outDir = process.argv[2] ?? tempDir("feature-shots");
mkdirSync(outDir, { recursive: true });
const sizes = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];
const day = (offset: number) =>
  new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

const session = await startSession("feature-shots", { pageSql: true });
try {
  const { page } = session;
  const call = hostCall(session.app.url);
  await page.goto(session.app.url);
  await register(page, {
    fullName: "Ama Mensah",
    email: "ama@example.com",
    password: "plover-secret-1",
  });
  await page.waitForURL("**/dashboard");
  await createFarm(page, "North Field");
  await page.getByText("Farm created successfully!").waitFor();
  const farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;

  const workers: [string, string, string | null][] = [
    ["Kofi Boateng", "Farm Manager", "kofi@example.com"],
    ["Esi Owusu", "Crop Specialist", null],
    ["Yaw Darko", "Equipment Operator", "yaw.darko@example.com"],
  ];
  for (const [name, role, email] of workers) {
    await call("plugin:data|createWorker", {
      farmId,
      name,
      email,
      phone: "024 555 0101",
      role,
      status: "active",
      joinDate: day(-3),
      location: "Field A",
    });
  }
  const tasks = [
    {
      title: "Repair irrigation pump",
      priority: "high",
      due_date: day(-2),
      assigned_to: "Yaw Darko",
      category: "Irrigation",
      description: "Replace the worn seal on the north pump",
      estimated_hours: 3,
    },
    {
      title: "Harvest maize, plot 2",
      priority: "medium",
      due_date: day(4),
      category: "Harvesting",
      assigned_to: "Esi Owusu",
      estimated_hours: 6,
      status: "in_progress",
    },
    {
      title: "Soil test",
      priority: "low",
      due_date: day(1),
      category: "Testing",
      status: "completed",
    },
  ];
  for (const task of tasks) await call("plugin:data|createTask", { farmId, task });
  const equipment = [
    {
      name: "Blue Tractor",
      type: "Tractor",
      manufacturer: "Agri Co",
      model: "5075E",
      current_value: 38000,
      purchase_price: 45000,
      hours_used: 1250,
      next_maintenance: day(12),
      operator: "Yaw Darko",
      location: "Shed A",
    },
    {
      name: "Drip System",
      type: "Irrigation",
      status: "maintenance",
      condition: "fair",
      current_value: 5200,
      next_maintenance: day(-5),
    },
  ];
  for (const item of equipment)
    await call("plugin:data|createEquipment", { farmId, equipment: item });
  const expenses = [
    {
      description: "Tomato seedlings",
      category: "Seeds & Plants",
      amount: 450,
      date: day(-1),
      vendor: "Agro Ltd",
      payment_method: "Cash",
      tags: "seeds, tomatoes",
      receipt: true,
    },
    { description: "Diesel", category: "Fuel", amount: 220.5, date: day(-6), status: "pending" },
    {
      description: "Casual labour",
      category: "Labor",
      amount: 600,
      date: day(-35),
      payment_method: "Bank Transfer",
    },
  ];
  for (const expense of expenses) await call("plugin:data|createExpense", { farmId, expense });

  for (const screen of ["workers", "tasks", "equipment", "expenses"]) {
    await page.goto(origin(session.app.url) + "/" + screen);
    await page.getByRole("article").first().waitFor();
    for (const theme of ["Light", "Dark"]) {
      await page.getByRole("button", { name: "Toggle theme" }).first().click();
      await page.getByRole("menuitem", { name: theme }).click();
      for (const size of sizes) {
        await page.setViewportSize(size);
        await page.waitForTimeout(300);
        await page.screenshot({
          path: path.join(outDir, `${screen}-${theme.toLowerCase()}-${size.width}.png`),
        });
      }
    }
    await page.setViewportSize(sizes[0]);
    const add = {
      workers: "Add Worker",
      tasks: "Add Task",
      equipment: "Add Equipment",
      expenses: "Add Expense",
    }[screen]!;
    await page.getByRole("main").getByRole("button", { name: add }).click();
    await page.getByRole("dialog").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(outDir, `${screen}-dialog-800.png`) });
    await page.keyboard.press("Escape");
  }
  await page.setViewportSize(sizes[1]);
  await page.emulateMedia({ media: "print" });
  await page.screenshot({ path: path.join(outDir, "expenses-print.png"), fullPage: true });
  console.log(outDir);
} finally {
  await session.close();
}
