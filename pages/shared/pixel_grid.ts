/** A colour as red, green, blue and alpha, each 0..255. */
export type Rgba = readonly [number, number, number, number];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * A width × height RGBA image, row by row from the top left, starting fully transparent.
 * A pixel counts as filled when its alpha is above 0. Writes outside the grid are ignored.
 */
export class PixelGrid {
  readonly width: number;
  readonly height: number;
  /** Row-major RGBA bytes, straight alpha; handed to the display as they are. */
  readonly data: Uint8ClampedArray;

  constructor(width: number, height: number) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 4);
  }

  inside(x: number, y: number): boolean {
    return x >= 0 && y >= 0 && x < this.width && y < this.height;
  }

  alpha(x: number, y: number): number {
    return this.inside(x, y) ? this.data[(y * this.width + x) * 4 + 3] : 0;
  }

  filled(x: number, y: number): boolean {
    return this.alpha(x, y) > 0;
  }

  /** The colour at (x, y); fully transparent outside. */
  pixel(x: number, y: number): Rgba {
    if (!this.inside(x, y)) return [0, 0, 0, 0];
    const i = (y * this.width + x) * 4;
    const d = this.data;
    return [d[i], d[i + 1], d[i + 2], d[i + 3]];
  }

  set(x: number, y: number, colour: Rgba): void {
    if (!this.inside(x, y)) return;
    const i = (y * this.width + x) * 4;
    const d = this.data;
    d[i] = colour[0];
    d[i + 1] = colour[1];
    d[i + 2] = colour[2];
    d[i + 3] = colour[3];
  }

  clear(x: number, y: number): void {
    if (this.inside(x, y)) this.data[(y * this.width + x) * 4 + 3] = 0;
  }

  fill(x: number, y: number, w: number, h: number, colour: Rgba): void {
    for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) this.set(x + i, y + j, colour);
  }

  /** Paints (x, y) only where it is already filled. */
  recolor(x: number, y: number, colour: Rgba): void {
    if (this.filled(x, y)) this.set(x, y, colour);
  }

  /** Paints every "#" of the pattern rows with its top-left corner at (x, y). */
  stamp(rows: readonly string[], x: number, y: number, colour: Rgba): void {
    for (let i = 0; i < rows.length; i++) {
      const row = rows[i];
      for (let j = 0; j < row.length; j++) if (row[j] === '#') this.set(x + j, y + i, colour);
    }
  }

  /**
   * Paints a one-pixel, four-connected ring around every shape. The ring is collected before any of
   * it is painted, so pixels coloured by this pass do not grow it further.
   */
  outline(colour: Rgba): void {
    const { width, height, data } = this;
    const ring: number[] = [];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = y * width + x;
        if (data[i * 4 + 3] > 0) continue;
        if (
          (x > 0 && data[(i - 1) * 4 + 3] > 0) ||
          (x < width - 1 && data[(i + 1) * 4 + 3] > 0) ||
          (y > 0 && data[(i - width) * 4 + 3] > 0) ||
          (y < height - 1 && data[(i + width) * 4 + 3] > 0)
        ) {
          ring.push(i);
        }
      }
    }
    for (const i of ring) {
      data[i * 4] = colour[0];
      data[i * 4 + 1] = colour[1];
      data[i * 4 + 2] = colour[2];
      data[i * 4 + 3] = colour[3];
    }
  }

  /** Composites the source's filled pixels over this grid with their top-left corner at (ox, oy). */
  draw(source: PixelGrid, ox = 0, oy = 0): void {
    const s = source.data;
    const d = this.data;
    const x0 = Math.max(0, -ox);
    const y0 = Math.max(0, -oy);
    const x1 = Math.min(source.width, this.width - ox);
    const y1 = Math.min(source.height, this.height - oy);
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const si = (y * source.width + x) * 4;
        const a = s[si + 3];
        if (a === 0) continue;
        const ti = ((y + oy) * this.width + x + ox) * 4;
        if (a === 255) {
          d[ti] = s[si];
          d[ti + 1] = s[si + 1];
          d[ti + 2] = s[si + 2];
          d[ti + 3] = 255;
          continue;
        }
        const u = a / 255;
        const under = (d[ti + 3] / 255) * (1 - u);
        const f = u + under;
        d[ti] = Math.round((s[si] * u + d[ti] * under) / f);
        d[ti + 1] = Math.round((s[si + 1] * u + d[ti + 1] * under) / f);
        d[ti + 2] = Math.round((s[si + 2] * u + d[ti + 2] * under) / f);
        d[ti + 3] = Math.round(f * 255);
      }
    }
  }

  /** The smallest rectangle holding every filled pixel, or null when none is filled. */
  bounds(): Rect | null {
    let minX = this.width;
    let minY = this.height;
    let maxX = -1;
    let maxY = -1;
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        if (this.data[(y * this.width + x) * 4 + 3] === 0) continue;
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
    return maxX < 0 ? null : { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  }

  /** A new grid holding a copy of the rectangle, which must lie inside this grid. */
  crop(x: number, y: number, w: number, h: number): PixelGrid {
    const out = new PixelGrid(w, h);
    for (let j = 0; j < h; j++) {
      const from = ((y + j) * this.width + x) * 4;
      out.data.set(this.data.subarray(from, from + w * 4), j * w * 4);
    }
    return out;
  }
}
