// The pet page's elements: the stage, the speech bubble and the pet canvas. Inside the application
// the frames go to the host's native sprite layer and the canvas only takes the pointer; in a
// browser the canvas shows them.
import { inHost, PetWindow } from '../shared/host';
import { bubbleOutline, placeBubble, type Area, type PetGeometry } from '../shared/pet_geometry';
import type { BubbleContent, PixelGrid } from '../shared';

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (found === null) throw new Error(`the page has no #${id}`);
  return found as T;
}

export class PetView {
  readonly stage = element<HTMLDivElement>('stage');
  readonly bubble = element<HTMLDivElement>('bubble');
  readonly canvas = element<HTMLCanvasElement>('pet');
  private readonly cap = this.bubble.querySelector<HTMLElement>('.cap')!;
  private readonly txt = this.bubble.querySelector<HTMLElement>('.txt')!;
  private readonly context = this.canvas.getContext('2d');
  private sprite = new SpriteSender();

  get bubbleShowing(): boolean {
    return !this.bubble.hidden;
  }

  layout(g: PetGeometry): void {
    const style = this.canvas.style;
    style.width = `${g.canvasW}px`;
    style.height = `${g.canvasH}px`;
    style.left = `${g.canvasLeft}px`;
    style.top = `${g.canvasTop}px`;
  }

  drawFrame(frame: PixelGrid, g: PetGeometry, dpr: number): void {
    if (inHost) {
      const scale = Math.max(1, Math.round(g.unit * dpr));
      this.sprite.send(frame.data, frame.width, frame.height, g.canvasLeft, g.canvasTop, scale);
      return;
    }
    this.canvas.width = frame.width;
    this.canvas.height = frame.height;
    const data = new Uint8ClampedArray(frame.data);
    this.context?.putImageData(new ImageData(data, frame.width, frame.height), 0, 0);
  }

  setBubble(content: BubbleContent | null): void {
    if (content === null) {
      this.bubble.hidden = true;
      return;
    }
    this.cap.hidden = content.caption === undefined || content.caption === '';
    this.cap.textContent = content.caption ?? '';
    this.txt.textContent = content.text;
    this.bubble.hidden = false;
  }

  /** Places a showing bubble; the pet's sprite leaves the bubble and its tail uncovered. */
  placeBubble(g: PetGeometry, headTopRow: number): void {
    if (this.bubble.hidden) {
      this.sprite.setHole([]);
      return;
    }
    const w = this.bubble.offsetWidth;
    const h = this.bubble.offsetHeight;
    const place = placeBubble(g, headTopRow, w, h);
    this.bubble.style.left = `${place.left}px`;
    this.bubble.style.top = `${place.top}px`;
    this.bubble.style.setProperty('--tip', `${place.tip}px`);
    this.sprite.setHole(bubbleOutline({ x: place.left, y: place.top, w, h }, place.tip));
  }

  /** The showing bubble's box in window points; null when hidden. */
  bubbleBox(): Area | null {
    if (this.bubble.hidden) return null;
    const b = this.bubble;
    return { x: b.offsetLeft, y: b.offsetTop, w: b.offsetWidth, h: b.offsetHeight };
  }

  setCursor(cursor: string): void {
    this.canvas.style.cursor = cursor;
  }
}

/** Hands frames to the host one at a time; while one is on its way only the newest waits. */
class SpriteSender {
  private busy = false;
  private next: (() => Promise<void>) | null = null;
  private last: [Uint8ClampedArray, number, number, number, number, number] | null = null;
  private hole: number[] = [];

  send(rgba: Uint8ClampedArray, w: number, h: number, x: number, y: number, scale: number): void {
    this.last = [new Uint8ClampedArray(rgba), w, h, x, y, scale];
    this.queue();
  }

  /** A new hole is sent with the last frame again. */
  setHole(hole: number[]): void {
    if (hole.length === this.hole.length && hole.every((v, i) => v === this.hole[i])) return;
    this.hole = hole;
    if (this.last !== null && inHost) this.queue();
  }

  private queue(): void {
    const frame = this.last!;
    const hole = this.hole;
    this.next = () => PetWindow.drawSprite(...frame, hole);
    if (!this.busy) void this.drain();
  }

  private async drain(): Promise<void> {
    this.busy = true;
    while (this.next !== null) {
      const draw = this.next;
      this.next = null;
      await draw().catch(() => {});
    }
    this.busy = false;
  }
}
