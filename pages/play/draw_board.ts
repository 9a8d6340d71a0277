// The pick-one tab: the pet hops from item to item, slows down and stops on one.
import { FRAME_HEIGHT, FRAME_WIDTH } from '../shared/figure';
import { parseLines } from '../shared/lines';
import { PixelGrid } from '../shared/pixel_grid';
import { drawWalker } from '../shared/play_art';
import {
  MAX_ITEMS,
  PICK_STAND_Y,
  pickHopY,
  pickStepDelay,
  planPick,
  type PickPlan,
} from '../shared/play_rules';
import { uiText } from '../shared/texts';
import { byId, paintGrid } from './canvas';
import type { PlayContext } from './play_context';

const TOKEN_SCALE = 2;
/** The token's top sits this far above the cell's top, so that its feet stand 4 pixels into the cell. */
const TOKEN_RISE = PICK_STAND_Y * TOKEN_SCALE - 4;

export class DrawBoard {
  private items: string[] = [];
  private running = false;
  private feetY = PICK_STAND_Y;
  /** The cell the token stands over, or null before the first pick. */
  private tokenCell: number | null = null;

  private readonly area = byId<HTMLTextAreaElement>('draw-items');
  private readonly cells = byId('draw-cells');
  private readonly token = byId<HTMLCanvasElement>('draw-token');

  constructor(private readonly context: PlayContext) {
    byId('draw-go').addEventListener('click', () => this.pick());
    // The cells move when the window is resized or the tab comes back into view: the token follows
    // them at once.
    new ResizeObserver(() => {
      if (this.tokenCell !== null && !this.token.hidden) this.placeToken(this.tokenCell, false);
    }).observe(this.cells);
  }

  /** Reads the items afresh and shows them without a highlight. */
  rebuild(): void {
    this.items = parseLines(this.area.value, MAX_ITEMS);
    this.renderCells(null);
  }

  /** Reads the items afresh unless a pick is running on the old ones. */
  refresh(): void {
    if (this.running) return;
    this.token.hidden = true;
    this.rebuild();
  }

  pick(): void {
    if (this.running) return;
    this.rebuild();
    if (this.items.length < 2) {
      this.token.hidden = true;
      this.context.showResult(uiText.play.needTwo);
      return;
    }
    this.context.showResult('');
    this.running = true;
    this.step(0, planPick(this.items.length, this.context.random));
  }

  /** Redraws the token in the pet's current shape and colour. */
  paintToken(): void {
    const grid = new PixelGrid(FRAME_WIDTH, FRAME_HEIGHT);
    drawWalker(grid, 24, this.feetY, this.context.shape());
    paintGrid(this.token, grid, TOKEN_SCALE);
  }

  private step(n: number, plan: PickPlan): void {
    const cell = n % this.items.length;
    this.renderCells(cell);
    const last = n === plan.last;
    this.feetY = last ? PICK_STAND_Y : pickHopY(n);
    this.paintToken();
    this.placeToken(cell, !this.token.hidden);
    if (!last) {
      setTimeout(() => this.step(n + 1, plan), pickStepDelay(n, plan.last));
      return;
    }
    this.running = false;
    this.context.showResult(uiText.play.picked({ item: this.items[plan.end] }));
    this.context.cheer();
  }

  private renderCells(on: number | null): void {
    this.cells.replaceChildren(
      ...this.items.map((item, i) => {
        const cell = document.createElement('div');
        cell.className = i === on ? 'cell on' : 'cell';
        cell.textContent = item;
        return cell;
      }),
    );
  }

  /** Centres the token over the cell, its feet just inside the cell's top; gliding there or not. */
  private placeToken(index: number, glide: boolean): void {
    const cell = this.cells.children[index] as HTMLElement | undefined;
    if (cell === undefined) return;
    this.tokenCell = index;
    this.token.classList.toggle('gliding', glide);
    this.token.hidden = false;
    const left = cell.offsetLeft + cell.offsetWidth / 2 - (FRAME_WIDTH * TOKEN_SCALE) / 2;
    this.token.style.left = `${left}px`;
    this.token.style.top = `${cell.offsetTop - TOKEN_RISE}px`;
  }
}
