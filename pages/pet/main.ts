// Placeholder pet page until the pet window controller lands: places the panel at the bottom
// right of the work area, shows it, and hands the resting pet to the host's sprite layer (or draws
// it into a canvas when opened in a browser).
import { inHost, onHostEvent, PetWindow } from '../shared/host';
import { renderFrame } from '../shared/frame';
import { makePose } from '../shared/pet_pose';

const frameWidth = 48;
const frameHeight = 44;
const windowWidth = 300;
const windowHeight = 160;

// The pet at rest, drawn by the figure model.
function restingFrame(): Uint8ClampedArray<ArrayBuffer> {
  return new Uint8ClampedArray(renderFrame(makePose()).data);
}

async function start(): Promise<void> {
  document.documentElement.style.background = 'transparent';
  document.body.style.cssText = 'margin:0;background:transparent;overflow:hidden;user-select:none';
  const frame = restingFrame();
  const scale = 2;
  const x = (windowWidth - frameWidth * scale) / 2;
  const y = windowHeight - frameHeight * scale;
  if (!inHost) {
    const canvas = document.createElement('canvas');
    canvas.width = frameWidth;
    canvas.height = frameHeight;
    canvas.style.cssText = `position:absolute;left:${x}px;top:${y}px;width:${frameWidth * scale}px;image-rendering:pixelated`;
    canvas.getContext('2d')?.putImageData(new ImageData(frame, frameWidth, frameHeight), 0, 0);
    document.body.append(canvas);
    return;
  }
  const [, area] = await Promise.all([
    onHostEvent('reopen', () => void PetWindow.show()),
    PetWindow.workArea(),
    PetWindow.setSize(windowWidth, windowHeight),
    PetWindow.drawSprite(frame, frameWidth, frameHeight, x, y, scale),
  ]);
  await PetWindow.setPosition(area.x + area.w - windowWidth, area.y + area.h - windowHeight);
  await PetWindow.show();
}

void start();
