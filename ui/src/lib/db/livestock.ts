// Animals and the livestock register.
import { call, type ListPage, type Changes } from "./shared";
import type { DeletedEntryRef } from "./safety";

export interface LivestockRow {
  id: string;
  farm_id: string;
  type: string;
  breed: string | null;
  tag_number: string | null;
  name: string | null;
  gender: string | null;
  birth_date: string | null;
  acquisition_date: string;
  acquisition_type: string | null;
  weight: number | null;
  weight_unit: string | null;
  health_status: string | null;
  vaccination_status: string | null;
  last_checkup_date: string | null;
  breeding_status: string | null;
  production_type: string | null;
  current_location: string | null;
  notes: string | null;
  next_checkup_date: string | null;
  breeding_due_date: string | null;
  breeding_sire: string | null;
  production_daily_average: number | null;
  production_weekly_total: number | null;
  vaccinations: string | null;
  created_at: string;
  updated_at: string;
}

/** An animal as the add and edit dialogs write it. */
export type LivestockRecord = Omit<LivestockRow, "id" | "farm_id" | "created_at" | "updated_at">;

/** The register's search and filters ("all" filters nothing) and the page's calendar day. */
export interface LivestockQuery {
  search: string;
  type: string;
  health: string;
  /** YYYY-MM-DD the check-up count is taken from. */
  today: string;
}

/** The register's statistic cards, over every animal of the farm whatever is listed. */
export interface LivestockSummary {
  total: number;
  healthy: number;
  pregnant: number;
  needCheckup: number;
}

export const livestockOperations = {
  getLivestockByFarm: (farmId: string) => call<LivestockRow[]>("getLivestockByFarm", { farmId }),
  createLivestock: (farmId: string, animal: Partial<LivestockRecord>) =>
    call<LivestockRow>("createLivestock", { farmId, animal }),
  updateLivestock: (animalId: string, changes: Changes<LivestockRow>) =>
    call<null>("updateLivestock", { animalId, changes }),
  deleteLivestock: (animalId: string) => call<DeletedEntryRef>("deleteLivestock", { animalId }),
  listLivestockPage: (farmId: string, query: LivestockQuery, offset: number, limit: number) =>
    call<ListPage<LivestockRow, LivestockSummary>>("listLivestockPage", {
      farmId,
      ...query,
      offset,
      limit,
    }),
};
