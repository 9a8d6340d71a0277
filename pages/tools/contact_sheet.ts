// Writes a PNG contact sheet of the pet's art, enlarged without smoothing: every shape in every
// colour, the main poses driven through a real brain, the particles, tray icons and the paw cursor.
// Usage: npm run sheet [-- output.png]

import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { PetBrain } from '../shared/brain';
import { FRAME_HEIGHT, FRAME_WIDTH, renderShapeIcon } from '../shared/figure';
import { renderFrame } from '../shared/frame';
import { applyBodyColor, colorKeys } from '../shared/palette';
import { makePose, type Particle, type PetPose } from '../shared/pet_pose';
import { PixelGrid, type Rgba } from '../shared/pixel_grid';
import { shapeKeys } from '../shared/shapes';
import { particleKinds, particleSprite, renderPawCursor } from '../shared/sprites';
import { encodePng } from './png';
import { drawLabel } from './tiny_font';

const SCALE = 4;
const CELL_W = FRAME_WIDTH * SCALE;
const CELL_H = FRAME_HEIGHT * SCALE;
const GAP = 8;
const LABEL_H = 18;
const MARGIN = 16;
const COLUMNS = 5;

const background: Rgba = [222, 226, 230, 255];
const cellBackground: Rgba = [246, 244, 238, 255];
const labelColour: Rgba = [60, 66, 74, 255];

/** Nearest-neighbour enlargement: each pixel becomes a scale × scale block. */
function enlarge(grid: PixelGrid, scale: number): PixelGrid {
  const out = new PixelGrid(grid.width * scale, grid.height * scale);
  for (let y = 0; y < grid.height; y++) {
    for (let x = 0; x < grid.width; x++) {
      if (grid.filled(x, y)) out.fill(x * scale, y * scale, scale, scale, grid.pixel(x, y));
    }
  }
  return out;
}

interface Cell {
  label: string;
  frame: PixelGrid;
}

/** A brain with fixed randomness, already past its start. */
function brainAt(seconds: number): PetBrain {
  let seed = 7;
  const brain = new PetBrain({
    random: () => {
      seed = (seed * 16807) % 2147483647;
      return (seed - 1) / 2147483646;
    },
  });
  brain.cursor = { x: 0, y: 0 };
  brain.fidgetAt = 1e9;
  run(brain, seconds);
  return brain;
}

function run(brain: PetBrain, seconds: number, each: (b: PetBrain) => void = () => {}): void {
  const end = brain.now + seconds;
  while (brain.now < end) {
    each(brain);
    brain.tick(1 / 12);
  }
}

function brainCell(label: string, brain: PetBrain): Cell {
  return { label, frame: renderFrame(brain.pose(), brain.particles) };
}

function poseCell(label: string, pose: Partial<PetPose>, particles: Particle[] = []): Cell {
  return { label, frame: renderFrame(makePose(pose), particles) };
}

function poseCells(): Cell[] {
  const cells: Cell[] = [];

  const sleeper = brainAt(1);
  sleeper.idleSeconds = 400;
  run(sleeper, 9);
  cells.push(brainCell('sleeping', sleeper));

  const typist = brainAt(1);
  let keys = 0;
  run(typist, 1.2, (b) => {
    if (++keys % 2 === 0) b.keyPressed();
  });
  cells.push(brainCell('typing', typist));
  run(typist, 5, (b) => b.keyPressed());
  cells.push(brainCell('overheated', typist));

  const petted = brainAt(1);
  run(petted, 6, (b) => b.rubbed());
  cells.push(brainCell('melted', petted));

  const dragged = brainAt(1);
  dragged.dragBegan();
  dragged.dragVX = 600;
  cells.push(brainCell('dragged', dragged));

  const jumper = brainAt(1);
  jumper.celebrate('done');
  run(jumper, 0.3);
  cells.push(brainCell('jumping', jumper));

  for (const phase of [0, 1, 2, 3]) {
    const walker = brainAt(1);
    walker.trip = { kind: 'walk', face: 1, phase };
    cells.push(brainCell(`walk ${phase}`, walker));
  }
  for (const phase of [0, 1, 2]) {
    const climber = brainAt(1);
    climber.trip = { kind: 'climb', face: 1, phase };
    cells.push(brainCell(`climb ${phase}`, climber));
  }

  const dropper = brainAt(1);
  dropper.entrance();
  run(dropper, 0.25);
  cells.push(brainCell('drop', dropper));

  const thinker = brainAt(1);
  thinker.workStarted('claude:1');
  cells.push(brainCell('thinking', thinker));

  const worrier = brainAt(1);
  worrier.worry('oops');
  run(worrier, 0.2);
  cells.push(brainCell('worry', worrier));

  for (const kind of ['rain', 'snow', 'hot'] as const) {
    const watcher = brainAt(1);
    watcher.weather(kind, 10);
    run(watcher, 1.2);
    cells.push(brainCell(kind, watcher));
  }

  for (const morph of [25, 50, 75]) {
    cells.push(poseCell(`morph ${morph}%`, { shape: 'rabbit', morphFrom: 'dog', morph }));
  }
  cells.push(poseCell('mouth', { shape: 'bear', mouth: true, eyes: 'happy' }));
  cells.push(poseCell('look up-left', { shape: 'cat', lookX: -1, lookY: -1 }));
  return cells;
}

function main(): void {
  const outPath = resolve(process.argv[2] ?? 'out/contact-sheet.png');
  const sections: { title: string; cells: Cell[] }[] = [];
  for (const shape of shapeKeys) {
    const cells: Cell[] = [];
    for (const colour of colorKeys) {
      applyBodyColor(colour);
      cells.push(poseCell(`${shape} ${colour}`, { shape, eyes: shape === 'chick' ? 'sparkle' : 'open' }));
    }
    sections.push({ title: '', cells });
  }
  applyBodyColor('mint');
  sections.push({ title: 'poses', cells: poseCells() });

  const rows = sections.reduce((n, s) => n + Math.ceil(s.cells.length / COLUMNS), 0);
  const extrasHeight = 100;
  const width = MARGIN * 2 + COLUMNS * CELL_W + (COLUMNS - 1) * GAP;
  const height = MARGIN * 2 + rows * (CELL_H + LABEL_H + GAP) + extrasHeight;
  const sheet = new PixelGrid(width, height);
  sheet.fill(0, 0, width, height, background);

  let row = 0;
  for (const section of sections) {
    section.cells.forEach((cell, i) => {
      const x = MARGIN + (i % COLUMNS) * (CELL_W + GAP);
      const y = MARGIN + (row + Math.floor(i / COLUMNS)) * (CELL_H + LABEL_H + GAP);
      drawLabel(sheet, cell.label, x, y, labelColour);
      sheet.fill(x, y + LABEL_H, CELL_W, CELL_H, cellBackground);
      sheet.draw(enlarge(cell.frame, SCALE), x, y + LABEL_H);
    });
    row += Math.ceil(section.cells.length / COLUMNS);
  }

  // Particles, tray icons and the paw cursor along the bottom.
  let x = MARGIN;
  const y = height - MARGIN - extrasHeight + LABEL_H + 8;
  drawLabel(sheet, 'particles', MARGIN, y - LABEL_H, labelColour);
  for (const kind of particleKinds) {
    sheet.draw(enlarge(particleSprite(kind), 6), x, y);
    x += particleSprite(kind).width * 6 + 12;
  }
  x += 24;
  drawLabel(sheet, 'icons and cursor', x, y - LABEL_H, labelColour);
  for (const shape of shapeKeys) {
    const icon = renderShapeIcon(shape);
    sheet.draw(enlarge(icon, 4), x, y);
    x += icon.width * 4 + 10;
  }
  sheet.draw(enlarge(renderPawCursor(), 4), x + 10, y);

  mkdirSync(dirname(outPath), { recursive: true });
  writeFileSync(outPath, encodePng(sheet.width, sheet.height, sheet.data));
  console.log(`contact sheet: ${outPath} (${width} × ${height})`);
}

main();
