// The pet in the page header: its own behaviour engine, ticked twelve times a second. It makes no
// sound and never follows the cursor.
import { PetBrain } from '../shared/brain';
import { renderFrame } from '../shared/frame';
import type { Random } from '../shared/random';
import type { ShapeKey } from '../shared/shapes';
import { paintGrid } from './canvas';

const TICK = 1 / 12;

export class Hero {
  private readonly brain: PetBrain;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    random: Random,
  ) {
    this.brain = new PetBrain({ random });
    this.brain.eyeCenter = { x: 0, y: 0 };
    canvas.addEventListener('click', () => this.jump());
    setInterval(() => {
      this.brain.tick(TICK);
      this.paint();
    }, TICK * 1000);
  }

  jump(): void {
    this.brain.clicked();
    this.paint();
  }

  setShape(shape: ShapeKey): void {
    this.brain.changeShape(shape, false);
    this.paint();
  }

  paint(): void {
    paintGrid(this.canvas, renderFrame(this.brain.pose(), this.brain.particles), 1.5);
  }
}
