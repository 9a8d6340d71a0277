// Placeholder pet page until the pet window controller lands: places the panel at the bottom
// right of the work area, shows it, and hands a still figure to the host's sprite layer (or draws
// it into a canvas when opened in a browser).
import { inHost, onHostEvent, PetWindow } from '../shared/host';

const frameWidth = 48;
const frameHeight = 44;
const windowWidth = 300;
const windowHeight = 160;

function placeholderFrame(): Uint8ClampedArray<ArrayBuffer> {
  const rgba = new Uint8ClampedArray(frameWidth * frameHeight * 4);
  const put = (x: number, y: number, [r, g, b]: readonly number[]) => {
    const i = (y * frameWidth + x) * 4;
    rgba.set([r, g, b, 255], i);
  };
  for (let y = 0; y < frameHeight; y++) {
    for (let x = 0; x < frameWidth; x++) {
      const dx = (x - 23.5) / 20;
      const dy = (y - 28) / 15;
      const d = dx * dx + dy * dy;
      if (d <= 1) put(x, y, d > 0.8 ? [90, 70, 80] : [250, 240, 235]);
    }
  }
  for (const [x, y] of [
    [16, 26],
    [17, 26],
    [30, 26],
    [31, 26],
  ])
    put(x, y, [40, 30, 40]);
  return rgba;
}

async function start(): Promise<void> {
  document.documentElement.style.background = 'transparent';
  document.body.style.cssText = 'margin:0;background:transparent;overflow:hidden;user-select:none';
  const frame = placeholderFrame();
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
