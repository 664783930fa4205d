// The signed-in user's farms and the one farm every screen works on. The selection is
// remembered under "selected_farm_id" so a restart (or signing in again) gets it back.
import { toast } from "sonner";
import { create } from "zustand";
import { db, type FarmWithPermissionRow } from "@/lib/db";
import { messageOf } from "@/lib/errors";
import { useAuthStore } from "./auth-store";

export const SELECTED_FARM_KEY = "selected_farm_id";

export interface FarmPermission {
  id: string;
  permissionType: string;
  grantedAt: string;
  isActive: number;
}

export interface Farm {
  id: string;
  name: string;
  location: string | null;
  description: string | null;
  farmType: string;
  createdAt: string;
  updatedAt: string;
  permissions: FarmPermission;
}

export interface FarmState {
  farms: Farm[];
  selectedFarm: Farm | null;
  isLoading: boolean;
  error: string | null;
  isCreatingFarm: boolean;
  setSelectedFarm: (farm: Farm | null) => void;
  fetchFarms: () => Promise<void>;
  refetchFarms: () => Promise<void>;
  createFarm: (
    name: string,
    location?: string,
    description?: string,
    farmType?: string,
    /** The new farm's first settings, written once the farm exists. */
    settings?: { currency: string; timezone: string },
  ) => Promise<void>;
}

export function toFarm(row: FarmWithPermissionRow): Farm {
  return {
    id: row.id,
    name: row.name,
    location: row.location,
    description: row.description,
    farmType: row.farm_type || "crop",
    createdAt: row.created_at,
    updatedAt: row.updated_at,
    permissions: {
      id: row.permission_id,
      permissionType: row.permission_type,
      grantedAt: row.granted_at,
      isActive: row.is_active,
    },
  };
}

function readStoredFarmId(): string | null {
  try {
    return window.localStorage.getItem(SELECTED_FARM_KEY);
  } catch {
    return null;
  }
}

function writeStoredFarmId(id: string | null): void {
  try {
    if (id === null) window.localStorage.removeItem(SELECTED_FARM_KEY);
    else window.localStorage.setItem(SELECTED_FARM_KEY, id);
  } catch {
    // Without storage the selection simply is not remembered across restarts.
  }
}

export const useFarmStore = create<FarmState>()((set, get) => ({
  farms: [],
  selectedFarm: null,
  isLoading: false,
  error: null,
  isCreatingFarm: false,

  setSelectedFarm: (farm) => {
    set({ selectedFarm: farm });
    writeStoredFarmId(farm ? farm.id : null);
  },

  fetchFarms: async () => {
    console.log("Farm store: Starting to fetch farms...");
    set({ isLoading: true, error: null });
    try {
      const user = await db.getCurrentUser();
      if (!user) {
        console.log("Farm store: No current user found");
        set({ farms: [] });
        get().setSelectedFarm(null);
        return;
      }
      console.log("Farm store: Fetching farms for user:", user.id);
      const rows = await db.getFarmsForUser(user.id);
      console.log("Farm store: Received farms from database:", rows);
      const farms = rows.map(toFarm);
      console.log("Farm store: Converted farms:", farms);
      set({ farms });

      const { selectedFarm, setSelectedFarm } = get();
      if (selectedFarm) {
        setSelectedFarm(farms.find((farm) => farm.id === selectedFarm.id) ?? null);
      }
      if (!get().selectedFarm && farms.length > 0) {
        const storedId = readStoredFarmId();
        const choice = (storedId && farms.find((farm) => farm.id === storedId)) || farms[0];
        console.log("Farm store: Auto-selecting farm:", choice);
        setSelectedFarm(choice);
      }
      console.log("Farm store: Successfully loaded", farms.length, "farms");
    } catch (error) {
      console.error("Farm store: Error fetching farms:", error);
      set({ error: messageOf(error) || "Failed to fetch farms" });
    } finally {
      set({ isLoading: false });
    }
  },

  refetchFarms: () => get().fetchFarms(),

  createFarm: async (name, location, description, farmType = "crop", settings) => {
    if (get().isCreatingFarm) {
      console.log("Farm store: Farm creation already in progress, ignoring duplicate request");
      return;
    }
    set({ isCreatingFarm: true });
    try {
      console.log("Farm store: Creating farm:", name);
      const user = await db.getCurrentUser();
      if (!user) throw new Error("No authenticated user found");
      const farm = await db.createFarm(user.id, name, location, description, farmType);
      console.log("Farm store: Farm created successfully:", farm);
      if (settings) {
        try {
          await db.getOrCreateFarmSettings(farm.id);
          await db.updateFarmSettings(user.id, farm.id, settings);
        } catch (error) {
          // The farm stands; its settings keep their defaults until changed on its settings screen.
          console.error("Farm store: Error setting the new farm's currency and time zone:", error);
          toast.error("Failed to set the farm's currency and time zone", {
            description: messageOf(error) || "An unexpected error occurred",
          });
        }
      }
      toast.success("Farm created successfully!", { description: `${name} has been created.` });

      await get().fetchFarms();
      const created = get().farms.find((entry) => entry.id === farm.id);
      if (created) {
        console.log("Farm store: Auto-selecting newly created farm:", created);
        get().setSelectedFarm(created);
      }
    } catch (error) {
      console.error("Farm store: Error creating farm:", error);
      const message = messageOf(error) || "An unexpected error occurred";
      if (
        message.includes("already have a farm named") ||
        message.includes("Farm names must be unique")
      ) {
        toast.error("Farm name already exists", {
          description: `A farm named "${name}" already exists. Please choose a different name.`,
        });
      } else {
        toast.error("Failed to create farm", { description: message });
      }
      throw error;
    } finally {
      set({ isCreatingFarm: false });
    }
  },
}));

// Signing out empties the list and the selection at once so no screen shows the previous
// user's farm; the stored id stays for that user's next sign-in.
useAuthStore.subscribe((state, previous) => {
  if (previous.user !== null && state.user === null) {
    useFarmStore.setState({ farms: [], selectedFarm: null });
  }
});
