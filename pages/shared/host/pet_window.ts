// The few operations a page uses on its own window. Positions and sizes are logical points.
import { inHost, listen, platformOp } from './bridge';

export interface Monitor {
  name: string;
  position: { x: number; y: number };
  size: { width: number; height: number };
  workArea: { x: number; y: number; width: number; height: number } | null;
  scaleFactor: number;
  primary: boolean;
}

export interface Area {
  x: number;
  y: number;
  w: number;
  h: number;
}

const noMonitorArea: Area = { x: 0, y: 0, w: 1440, h: 900 };

/**
 * The work area of the window's monitor (or the primary one) in logical points; a monitor
 * without a work area gives its whole rectangle; with no monitor known, 1440 x 900 at the origin.
 */
export function workAreaOf(current: Monitor | null, primary: Monitor | null): Area {
  const monitor = current ?? primary;
  if (!monitor) return { ...noMonitorArea };
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const area = monitor.workArea ?? { ...monitor.position, ...monitor.size };
  return { x: area.x / scale, y: area.y / scale, w: area.width / scale, h: area.height / scale };
}

function pixelRatio(): number {
  return typeof window !== 'undefined' ? window.devicePixelRatio || 1 : 1;
}

// btoa wants a binary string; chunks keep the argument list short.
export function toBase64(bytes: Uint8Array | Uint8ClampedArray): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x2000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
  return btoa(text);
}

export const PetWindow = {
  scale: async (): Promise<number> => (inHost ? platformOp<number>('window.scale') : pixelRatio()),
  primaryScale: async (): Promise<number> => {
    if (!inHost) return pixelRatio();
    const primary = await platformOp<Monitor | null>('window.primary_monitor');
    return primary?.scaleFactor ?? 1;
  },
  position: async (): Promise<{ x: number; y: number }> =>
    inHost ? platformOp<{ x: number; y: number }>('window.position') : { x: 0, y: 0 },
  setPosition: async (x: number, y: number): Promise<void> => {
    if (inHost) await platformOp('window.set_position', { x, y });
  },
  setSize: async (w: number, h: number): Promise<void> => {
    if (inHost) await platformOp('window.set_size', { width: w, height: h });
  },
  show: async (): Promise<void> => {
    if (inHost) await platformOp('window.show');
  },
  clickThrough: async (on: boolean): Promise<void> => {
    if (inHost) await platformOp('window.ignore_mouse', { ignore: on });
  },
  onMoved: async (handler: (position: { x: number; y: number }) => void): Promise<() => void> => {
    if (!inHost) return () => {};
    return listen('mochi:moved', (payload) => handler(payload as { x: number; y: number }));
  },
  workArea: async (): Promise<Area> => {
    if (!inHost) {
      const w = typeof window !== 'undefined' ? window.innerWidth : noMonitorArea.w;
      const h = typeof window !== 'undefined' ? window.innerHeight : noMonitorArea.h;
      return { x: 0, y: 0, w, h };
    }
    const [current, primary] = await Promise.all([
      platformOp<Monitor | null>('window.current_monitor'),
      platformOp<Monitor | null>('window.primary_monitor'),
    ]);
    return workAreaOf(current, primary);
  },
  /**
   * Hands one pet frame (width x height RGBA pixels) to the host's native layer, drawn with its
   * top-left corner at (x, y) in logical points, each pixel covering `scale` device pixels.
   * `hole` (flat x, y pairs in window points) is a polygon where the frame is left out, so the page
   * shows through there. Outside the application it does nothing: the page draws into its own canvas.
   */
  drawSprite: async (
    rgba: Uint8Array | Uint8ClampedArray,
    width: number,
    height: number,
    x: number,
    y: number,
    scale: number,
    hole: readonly number[] = [],
  ): Promise<void> => {
    if (!inHost) return;
    const args = { rgba: toBase64(rgba), width, height, x, y, scale };
    await platformOp('window.sprite', hole.length > 0 ? { ...args, hole: [...hole] } : args);
  },
  clearSprite: async (): Promise<void> => {
    if (inHost) await platformOp('window.sprite_clear');
  },
} as const;
