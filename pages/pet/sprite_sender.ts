// Hands the pet's frames and its bubble's pictures to the host's sprite layers, one call at a
// time; while one is on its way only the newest of each layer waits. A pet frame is encoded once
// and kept by the host under a key, so a frame shown again (a quiet pet breathing) goes by its
// key alone.
import { PetWindow, toBase64, UNKNOWN_SPRITE } from '../shared/host';

export interface SpriteHost {
  drawKept: typeof PetWindow.drawKeptSprite;
  drawBubble(rgba: Uint8ClampedArray, width: number, height: number, x: number, y: number): Promise<void>;
}

const windowHost: SpriteHost = {
  drawKept: PetWindow.drawKeptSprite,
  drawBubble: (rgba, width, height, x, y) => PetWindow.drawSprite(rgba, width, height, x, y, 1, 1),
};

interface Kept {
  key: string;
  text: string;
}

/** How many keys the sender remembers the host having; the host keeps fewer and says so. */
const REMEMBERED = 32;

export class SpriteSender {
  private busy = false;
  private readonly waiting: ((() => Promise<void>) | null)[] = [null, null];
  private shownBubble = false;
  // Frames never change once drawn, so their pixels identify them.
  private readonly kept = new WeakMap<Uint8ClampedArray, Kept>();
  // Keys whose pixels the host took from this sender; only those go by the key alone.
  private readonly hostHas = new Set<string>();
  private count = 0;

  constructor(private readonly host: SpriteHost = windowHost) {}

  /** Queues one pet frame; `rgba` must not change afterwards. */
  send(rgba: Uint8ClampedArray, w: number, h: number, x: number, y: number, scale: number): void {
    let kept = this.kept.get(rgba);
    if (kept === undefined) {
      kept = { key: `${++this.count}`, text: toBase64(rgba) };
      this.kept.set(rgba, kept);
    }
    const { key, text } = kept;
    this.queue(0, async () => {
      if (this.hostHas.has(key)) {
        try {
          await this.host.drawKept(key, null, w, h, x, y, scale);
          return;
        } catch (error) {
          this.hostHas.delete(key);
          if (error !== UNKNOWN_SPRITE) throw error;
        }
      }
      await this.host.drawKept(key, text, w, h, x, y, scale);
      this.hostHas.delete(key);
      this.hostHas.add(key);
      if (this.hostHas.size > REMEMBERED) this.hostHas.delete(this.hostHas.values().next().value!);
    });
  }

  sendBubble(image: { rgba: Uint8ClampedArray; width: number; height: number; x: number; y: number }): void {
    this.shownBubble = image.width > 1;
    this.queue(1, () => this.host.drawBubble(image.rgba, image.width, image.height, image.x, image.y));
  }

  /** The bubble layer gets one clear pixel. */
  clearBubble(): void {
    if (!this.shownBubble) return;
    this.shownBubble = false;
    this.queue(1, () => this.host.drawBubble(new Uint8ClampedArray(4), 1, 1, 0, 0));
  }

  private queue(layer: 0 | 1, draw: () => Promise<void>): void {
    this.waiting[layer] = draw;
    if (!this.busy) void this.drain();
  }

  private async drain(): Promise<void> {
    this.busy = true;
    for (;;) {
      const layer = this.waiting.findIndex((f) => f !== null);
      if (layer < 0) break;
      const draw = this.waiting[layer]!;
      this.waiting[layer] = null;
      await draw().catch(() => {});
    }
    this.busy = false;
  }
}
