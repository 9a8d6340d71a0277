// The dice tab: 1 to 5 dice that tumble through a few frames and settle.
import { drawDice } from '../shared/play_art';
import { DEFAULT_DICE, DICE_FRAMES, diceFrameDelay, diceResultText, rollFaces } from '../shared/play_rules';
import { byId, paintGrid } from './canvas';
import type { PlayContext } from './play_context';
import { bindRadioKeys, syncRadioFocus } from './radio_keys';

const SCALE = 5;

export class DiceBoard {
  private count = DEFAULT_DICE;
  private rolling = false;

  private readonly canvas = byId<HTMLCanvasElement>('dice-canvas');
  private readonly counts = [...byId('dice-count').querySelectorAll<HTMLButtonElement>('button[data-count]')];

  constructor(private readonly context: PlayContext) {
    for (const button of this.counts) {
      button.addEventListener('click', () => this.setCount(Number(button.dataset.count)));
    }
    bindRadioKeys(byId('dice-count'));
    byId('dice-go').addEventListener('click', () => this.roll());
    this.markCount();
    this.show(rollFaces(this.count, context.random));
  }

  setCount(count: number): void {
    if (this.rolling) return;
    this.count = count;
    this.markCount();
    this.show(rollFaces(count, this.context.random));
  }

  roll(): void {
    if (this.rolling) return;
    this.rolling = true;
    this.context.showResult('');
    const faces = rollFaces(this.count, this.context.random);
    const tumble = (i: number) => {
      if (i > DICE_FRAMES) {
        this.show(faces);
        this.rolling = false;
        this.context.showResult(diceResultText(faces));
        this.context.cheer();
        return;
      }
      this.show(rollFaces(this.count, this.context.random));
      setTimeout(() => tumble(i + 1), diceFrameDelay(i));
    };
    tumble(1);
  }

  private markCount(): void {
    for (const button of this.counts) {
      button.setAttribute('aria-checked', String(Number(button.dataset.count) === this.count));
    }
    syncRadioFocus(byId('dice-count'));
  }

  private show(faces: number[]): void {
    paintGrid(this.canvas, drawDice(faces), SCALE);
    this.canvas.setAttribute('aria-label', faces.join(' '));
  }
}
