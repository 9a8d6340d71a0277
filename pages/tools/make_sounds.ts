// Writes the pet's four sounds into public/sounds: `npm run sounds` after changing a note.
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { clips } from './sound_clips';
import { encodeWav, renderClip } from './wav';

const folder = resolve(import.meta.dirname, '../public/sounds');
mkdirSync(folder, { recursive: true });
for (const [name, seconds, notes] of clips) {
  writeFileSync(resolve(folder, `${name}.wav`), encodeWav(renderClip(seconds, notes)));
}
