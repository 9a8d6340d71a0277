// The little animated pet at the top of the sidebar: a private brain, ticked 12 times a second.
import { PetBrain, renderFrame, type ShapeKey } from '../shared';

const TICK_SECONDS = 1 / 12;

export interface HeaderPet {
  readonly brain: PetBrain;
  changeShape(shape: ShapeKey, morph: boolean): void;
}

export function startHeaderPet(button: HTMLElement, canvas: HTMLCanvasElement): HeaderPet {
  const brain = new PetBrain();
  brain.eyeCenter = { x: 0, y: 0 };
  const context = canvas.getContext('2d');
  const draw = () => {
    const frame = renderFrame(brain.pose(), brain.particles);
    context?.putImageData(new ImageData(new Uint8ClampedArray(frame.data), frame.width, frame.height), 0, 0);
  };
  button.addEventListener('click', () => brain.clicked());
  setInterval(() => {
    brain.tick(TICK_SECONDS);
    draw();
  }, TICK_SECONDS * 1000);
  draw();
  return {
    brain,
    changeShape: (shape, morph) => {
      brain.changeShape(shape, morph);
      draw();
    },
  };
}
