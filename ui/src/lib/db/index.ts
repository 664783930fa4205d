// The interface's one way to the host's records: each subsystem's row types and operations.
import { accountOperations } from "./accounts";
import { changeOperations } from "./changes";
import { alertOperations } from "./alerts";
import { cropOperations } from "./crops";
import { dashboardOperations } from "./dashboard";
import { equipmentOperations } from "./equipment";
import { expenseOperations } from "./expenses";
import { farmOperations } from "./farms";
import { findOperations } from "./find";
import { importOperations } from "./imports";
import { livestockOperations } from "./livestock";
import { safetyOperations } from "./safety";
import { reportOperations } from "./reports";
import { salesOperations } from "./sales";
import { stockOperations } from "./stock";
import { workforceOperations } from "./workforce";

export type * from "./shared";
export type * from "./accounts";
export type * from "./farms";
export type * from "./crops";
export type * from "./stock";
export type * from "./sales";
export type * from "./livestock";
export type * from "./workforce";
export type * from "./equipment";
export type * from "./expenses";
export type * from "./dashboard";
export type * from "./find";
export type * from "./safety";
export type * from "./imports";
export type * from "./changes";
export type * from "./alerts";
export type * from "./reports";

type AccountOperations = typeof accountOperations;
type FarmOperations = typeof farmOperations;
type CropOperations = typeof cropOperations;
type StockOperations = typeof stockOperations;
type SalesOperations = typeof salesOperations;
type LivestockOperations = typeof livestockOperations;
type WorkforceOperations = typeof workforceOperations;
type EquipmentOperations = typeof equipmentOperations;
type ExpenseOperations = typeof expenseOperations;
type DashboardOperations = typeof dashboardOperations;
type FindOperations = typeof findOperations;
type SafetyOperations = typeof safetyOperations;
type ImportOperations = typeof importOperations;
type ChangeOperations = typeof changeOperations;
type AlertOperations = typeof alertOperations;
type ReportOperations = typeof reportOperations;

// Merged with the class below, whose constructor copies every operation onto the instance as the
// single class of arrow properties did, so `new DatabaseService()` and spies on `db` still work.
export interface DatabaseService
  extends
    AccountOperations,
    FarmOperations,
    CropOperations,
    StockOperations,
    SalesOperations,
    LivestockOperations,
    WorkforceOperations,
    EquipmentOperations,
    ExpenseOperations,
    DashboardOperations,
    FindOperations,
    SafetyOperations,
    ImportOperations,
    ChangeOperations,
    AlertOperations,
    ReportOperations {}

export class DatabaseService {
  constructor() {
    Object.assign(
      this,
      accountOperations,
      farmOperations,
      cropOperations,
      stockOperations,
      salesOperations,
      livestockOperations,
      workforceOperations,
      equipmentOperations,
      expenseOperations,
      dashboardOperations,
      findOperations,
      safetyOperations,
      importOperations,
      changeOperations,
      alertOperations,
      reportOperations,
    );
  }
}

/** The one instance every store and screen uses. */
export const db = new DatabaseService();
