// The ladder tab: names and results, the ladder drawn at twice its size, walks down it.
import {
  advanceWalk,
  ladderWidth,
  makeLadder,
  MAX_NAMES,
  startWalk,
  traceLadder,
  walkFrame,
  type Ladder,
  type LadderWalk,
  type PathPoint,
} from '../shared/ladder';
import { parseLines } from '../shared/lines';
import { drawLadder, drawWalker } from '../shared/play_art';
import { shuffled } from '../shared/random';
import { uiText } from '../shared/texts';
import { byId, paintGrid } from './canvas';
import type { PlayContext } from './play_context';

const SCALE = 2;
/** Stands in for a result the list does not have. */
const NO_RESULT = '\u00b7';

export class LadderBoard {
  private names: string[] = [];
  private results: string[] = [];
  private ladder: Ladder | null = null;
  /** Start rail to end rail of every name already walked. */
  private readonly revealed = new Map<number, number>();
  private walk: LadderWalk | null = null;
  private walker = 0;
  private trail: PathPoint[] = [];
  private frameRequest = 0;
  private lastTime = 0;

  private readonly namesArea = byId<HTMLTextAreaElement>('ladder-names');
  private readonly prizesArea = byId<HTMLTextAreaElement>('ladder-prizes');
  private readonly canvas = byId<HTMLCanvasElement>('ladder-canvas');
  private readonly top = byId('ladder-top');
  private readonly bottom = byId('ladder-bottom');
  private readonly hint = byId('ladder-hint');

  constructor(private readonly context: PlayContext) {
    byId('ladder-new').addEventListener('click', () => this.newLadder());
    byId('ladder-all').addEventListener('click', () => this.showAll());
  }

  newLadder(): void {
    this.stopWalk();
    this.revealed.clear();
    this.trail = [];
    const names = parseLines(this.namesArea.value, MAX_NAMES);
    if (names.length < 2) {
      this.ladder = null;
      this.names = [];
      this.results = [];
      this.render();
      this.context.showResult(uiText.play.needTwo);
      return;
    }
    const results = shuffled(parseLines(this.prizesArea.value, MAX_NAMES), this.context.random);
    this.names = names;
    this.results = names.map((_, i) => results[i] ?? NO_RESULT);
    this.ladder = makeLadder(names.length, this.context.random);
    this.context.showResult('');
    this.render();
  }

  showAll(): void {
    const ladder = this.ladder;
    if (ladder === null) return;
    this.stopWalk();
    this.trail = [];
    this.names.forEach((_, i) => this.revealed.set(i, traceLadder(ladder, i).end));
    this.render();
    this.context.showResult('');
  }

  /** Repaints the board, as after a change of the pet's colour or shape. */
  render(): void {
    this.renderRows();
    this.paint();
  }

  private walkFrom(rail: number): void {
    if (this.ladder === null || this.walk !== null) return;
    this.walk = startWalk(this.ladder, rail);
    this.walker = rail;
    this.trail = [];
    this.context.showResult('');
    this.lastTime = performance.now();
    this.frameRequest = requestAnimationFrame((time) => this.step(time));
  }

  private step(time: number): void {
    if (this.walk === null) return;
    this.walk = advanceWalk(this.walk, (time - this.lastTime) / 1000);
    this.lastTime = time;
    if (this.walk.dist < this.walk.total) {
      this.paint();
      this.frameRequest = requestAnimationFrame((next) => this.step(next));
      return;
    }
    const { path, to } = this.walk;
    const name = this.names[this.walker];
    this.walk = null;
    this.trail = path;
    this.revealed.set(this.walker, to);
    this.render();
    this.context.showResult(uiText.play.match({ name, result: this.results[to] }));
    this.context.cheer();
  }

  private stopWalk(): void {
    cancelAnimationFrame(this.frameRequest);
    this.walk = null;
  }

  private paint(): void {
    if (this.ladder === null) return;
    const shape = this.context.shape();
    if (this.walk !== null) {
      const frame = walkFrame(this.walk);
      const grid = drawLadder(this.ladder, frame.trail);
      const motion = frame.climbing ? { climb: frame.phase } : { step: frame.phase, face: frame.face };
      drawWalker(grid, frame.x, frame.y, shape, motion);
      paintGrid(this.canvas, grid, SCALE);
      return;
    }
    const grid = drawLadder(this.ladder, this.trail);
    // After a walk the pet stays standing where it arrived.
    const end = this.trail.at(-1);
    if (end !== undefined) drawWalker(grid, end.x, end.y, shape);
    paintGrid(this.canvas, grid, SCALE);
  }

  private renderRows(): void {
    const ladder = this.ladder;
    this.canvas.hidden = ladder === null;
    this.hint.hidden = ladder === null;
    if (ladder === null) {
      this.top.replaceChildren();
      this.bottom.replaceChildren();
      return;
    }
    const width = `${ladderWidth(ladder.cols) * SCALE}px`;
    const columns = `repeat(${ladder.cols}, minmax(0, 1fr))`;
    for (const row of [this.top, this.bottom]) {
      row.style.width = width;
      row.style.gridTemplateColumns = columns;
    }
    const opened = new Set(this.revealed.values());
    this.top.replaceChildren(
      ...this.names.map((name, i) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'cell';
        button.textContent = name;
        button.title = name;
        button.setAttribute('aria-pressed', String(this.revealed.has(i)));
        button.addEventListener('click', () => this.walkFrom(i));
        return button;
      }),
    );
    this.bottom.replaceChildren(
      ...this.results.map((result, j) => {
        const cell = document.createElement('div');
        const open = opened.has(j);
        cell.className = open ? 'cell prize open' : 'cell prize';
        cell.textContent = open ? result : '?';
        if (open) cell.title = result;
        return cell;
      }),
    );
  }
}
