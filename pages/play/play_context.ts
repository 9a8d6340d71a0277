// What the page gives each of its boards.
import type { Random } from '../shared/random';
import type { ShapeKey } from '../shared/shapes';

export interface PlayContext {
  /** The page's one source of chance. */
  random: Random;
  /** The pet's shape as the preferences say now. */
  shape(): ShapeKey;
  /** Shows a result line; a non-empty one is also said by the pet. */
  showResult(text: string): void;
  /** The header pet jumps for joy. */
  cheer(): void;
}
