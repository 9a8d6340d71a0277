import { describe, expect, it } from 'vitest';
import { iconSizes, renderAppIcon } from './app_icons';

describe('renderAppIcon', () => {
  it.each(iconSizes)('draws the pet inside a %i px square without touching its edges', (size) => {
    const icon = renderAppIcon(size);
    expect([icon.width, icon.height]).toEqual([size, size]);
    const b = icon.bounds();
    expect(b).not.toBeNull();
    expect(b!.x).toBeGreaterThanOrEqual(1);
    expect(b!.y).toBeGreaterThanOrEqual(1);
    expect(b!.x + b!.w).toBeLessThanOrEqual(size - 1);
    expect(b!.y + b!.h).toBeLessThanOrEqual(size - 1);
    // The pet fills most of the square: large icons are not a small pet in empty space.
    expect(Math.max(b!.w, b!.h)).toBeGreaterThan(size * 0.6);
  });
});
