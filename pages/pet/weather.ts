// Weather and air-quality readings for the chosen city and the pet's once-a-day notices.
// Not built yet: every call does nothing.
import type { PetContext } from './pet_context';

export interface PetWeather {
  /** Fetch a new reading when due (or at once when forced); failures keep the old reading. */
  refreshWeather(force: boolean): void;
  /** Let the pet give today's notice for the current reading, when free to talk. */
  checkWeatherNotice(): void;
  /** The `weatherCity` preference changed: drop the reading, refresh when a city is chosen. */
  cityChanged(): void;
}

export function createPetWeather(ctx: PetContext): PetWeather {
  void ctx;
  return {
    refreshWeather: () => {},
    checkWeatherNotice: () => {},
    cityChanged: () => {},
  };
}
