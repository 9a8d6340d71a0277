// Puts a pixel image on a canvas: the canvas holds the image's own pixels and is shown `scale`
// times larger, its pixels kept sharp by the stylesheet.
import type { PixelGrid } from '../shared/pixel_grid';

export function paintGrid(canvas: HTMLCanvasElement, grid: PixelGrid, scale: number): void {
  if (canvas.width !== grid.width) canvas.width = grid.width;
  if (canvas.height !== grid.height) canvas.height = grid.height;
  canvas.style.width = `${grid.width * scale}px`;
  canvas.style.height = `${grid.height * scale}px`;
  const context = canvas.getContext('2d');
  if (context === null || grid.width === 0 || grid.height === 0) return;
  context.putImageData(new ImageData(new Uint8ClampedArray(grid.data), grid.width, grid.height), 0, 0);
}

export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (element === null) throw new Error(`the page has no #${id}`);
  return element as T;
}
