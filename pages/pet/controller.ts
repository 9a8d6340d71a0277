// The pet page's controller: window geometry and place, the frame tick and painting, the bubble,
// the pointer (hit test, click-through, rubbing, press, drag, click), peeking, resizing and the
// host's events. It is the `PetContext` its modules are built on.
import {
  PetBrain,
  PrefStore,
  applyBodyColor,
  FrameCache,
  headTopRow,
  normalizeActivityStats,
  renderFrame,
  renderPawCursor,
  setLanguage,
  uiText,
  type ActivityStats,
  type CachedFrame,
  type PixelGrid,
  type Prefs,
} from '../shared';
import { agentCaption, agentReaction, workKey, type AgentEvent } from '../shared/agent_events';
import { framePlan, PLAN_AHEAD, planHolds, type PlanStep, type SentPlan } from '../shared/frame_plan';
import { localDate } from '../shared/activity_clock';
import {
  computeGeometry,
  eyeCenter,
  homePosition,
  hitsPet,
  insideBox,
  isDrag,
  keepBottomCentre,
  peekTop,
  smoothDragVX,
  type Area,
  type PetGeometry,
  type Point,
} from '../shared/pet_geometry';
import { fitSavedPosition, primaryWorkArea, type ScreenArea } from '../shared/monitor_fit';
import {
  CurrentWindow,
  HostApi,
  inHost,
  openLink,
  PetWindow,
  Process,
  sendToPage,
  Updater,
  type Monitor,
} from '../shared/host';
import { createPetMenus, type PetMenus } from './menus';
import { createPetWeather, type PetWeather } from './weather';
import { createPetWander, type PetWander } from './wander';
import type { PetContext } from './pet_context';
import { ActivityClock, type ClockHost } from './clock';
import { UpdateFlow } from './updates';
import { PetSounds } from './sounds';
import { PetView } from './view';

const FAST_TICK = 1000 / 12;
const QUIET_TICK = 250;

/** A plan the host shows: its frames, and when it started, in brain time and in page time. */
interface ShownPlan extends SentPlan {
  steps: (PlanStep & { frame: CachedFrame })[];
  from: number;
  sentAt: number;
}

interface Press {
  screen: Point;
  winPos: Point;
  time: number;
  sampleX: number;
  sampleTime: number;
  onBubble: boolean;
}

function pixelRatio(): number {
  return window.devicePixelRatio || 1;
}

export function screensOf(monitors: readonly Monitor[]): ScreenArea[] {
  return monitors.map((m) => {
    const s = m.scaleFactor > 0 ? m.scaleFactor : 1;
    const area = m.workArea ?? { ...m.position, ...m.size };
    return {
      bounds: { x: m.position.x / s, y: m.position.y / s, w: m.size.width / s, h: m.size.height / s },
      work: { x: area.x / s, y: area.y / s, w: area.width / s, h: area.height / s },
      primary: m.primary,
    };
  });
}

export class PetController implements PetContext {
  readonly brain = new PetBrain();
  readonly prefs: PrefStore;
  platform = 'macos';
  readonly view = new PetView();
  readonly sounds = new PetSounds();

  winPos: Point = { x: 0, y: 0 };
  geometry: PetGeometry = computeGeometry(3, 1);
  winScale = 1;
  primaryScale = 1;
  passThrough = true;
  peeking = false;
  fullscreenPeek = false;
  pressing = false;
  dragging = false;
  stats: ActivityStats = normalizeActivityStats(null);
  area: Area = { x: 0, y: 0, w: 1440, h: 900 };
  /** Agent events received since the page started; the debug dump shows it. */
  agentEvents = 0;

  private press: Press | null = null;
  private rubX = 0;
  private rubY = 0;
  private lastCursor: Point | null = null;
  lastFrame: PixelGrid | null = null;
  private lastHeadTop = 0;
  private readonly frames = new FrameCache();
  private poseKey = '';
  private bubbleKey: string | null = null;
  private tickTimer: ReturnType<typeof setTimeout> | null = null;
  private tickDelay = FAST_TICK;
  private tickDue = 0;
  private lastTick = 0;
  /** What the host shows by itself while the pet is planned; null after a plain frame. */
  private plan: ShownPlan | null = null;
  private perchTimer: ReturnType<typeof setInterval> | null = null;
  private clockTimer: ReturnType<typeof setTimeout> | null = null;
  /** When the clock last ticked and when it ticks next, on the page's monotonic clock. */
  private clockFrom = 0;
  private clockDue = 0;
  /** Runs with each tick of the clock: every second, every fifth while it naps. */
  everySecond: () => void = () => {};

  readonly menus: PetMenus;
  readonly weather: PetWeather;
  readonly wander: PetWander;
  readonly clock: ActivityClock;
  readonly updates: UpdateFlow;

  constructor(prefs: PrefStore, clockHost: ClockHost) {
    this.prefs = prefs;
    this.menus = createPetMenus(this);
    this.weather = createPetWeather(this);
    this.wander = createPetWander(this);
    this.clock = new ActivityClock(this.clockPet(), clockHost);
    this.updates = new UpdateFlow(this, {
      inHost,
      check: () => Updater.check(),
      downloadAndInstall: () => Updater.downloadAndInstall(),
      restart: () => Process.restart(),
      appReplaceable: () => HostApi.appReplaceable(),
      openLink: (url) => openLink(url),
    });
    this.brain.onSound = (name) => {
      if (this.prefs.values.sound) this.sounds.play(name);
    };
  }

  // The clock sees the controller through a narrow view.
  private clockPet() {
    // eslint-disable-next-line @typescript-eslint/no-this-alias
    const self = this;
    return {
      get brain() {
        return self.brain;
      },
      get prefs() {
        return self.prefs;
      },
      get stats() {
        return self.stats;
      },
      get fullscreenPeek() {
        return self.fullscreenPeek;
      },
      set fullscreenPeek(on: boolean) {
        self.fullscreenPeek = on;
      },
      get primaryScale() {
        return self.primaryScale;
      },
      set primaryScale(scale: number) {
        self.primaryScale = scale;
      },
      freeToTalk: () => self.freeToTalk(),
      wasShownToday: (mark: string) => self.wasShownToday(mark),
      markShownToday: (mark: string) => self.markShownToday(mark),
      setPeeking: (on: boolean) => self.setPeeking(on),
      refreshView: (force?: boolean) => self.refreshView(force),
      refreshMenus: () => self.menus.refreshMenus(false),
      weatherCaption: () => self.weather.caption() ?? undefined,
      checkWeatherNotice: () => self.weather.checkWeatherNotice(),
      refreshWeather: (force: boolean) => self.weather.refreshWeather(force),
      maybeStartTrip: () => self.wander.maybeStartTrip(),
      checkForUpdate: (origin: 'auto' | 'settings') => void self.updates.checkForUpdate(origin),
    };
  }

  get winW(): number {
    return this.geometry.winW;
  }
  get winH(): number {
    return this.geometry.winH;
  }
  get unit(): number {
    return this.geometry.unit;
  }
  /** Host cursor coordinates are divided by this to give logical points. */
  get cursorScale(): number {
    return this.platform === 'macos' ? this.primaryScale : this.winScale;
  }

  // ---- start-up ----

  async start(): Promise<void> {
    this.platform = await HostApi.name().catch(() => 'macos');
    await this.prefs.load();
    const p = this.prefs.values;
    setLanguage(p.language);
    this.view.canvas.setAttribute('aria-label', uiText.appName);
    this.view.setCursor(pawCursor());
    applyBodyColor(p.color);
    this.stats = normalizeActivityStats(p.stats);
    this.clock.rollDay();
    void this.menus.registerShortcuts();
    this.brain.changeShape(p.shape, false);

    this.geometry = computeGeometry(p.size, pixelRatio());
    this.view.layout(this.geometry);
    // A pet that was hidden starts peeking; any other drops in. The first frame goes to the host
    // while the window is sized and placed.
    if (p.hidden) {
      this.peeking = true;
      this.brain.peeking = true;
    } else {
      this.brain.entrance();
    }
    this.refreshView(true);
    const [, , area, monitors] = await Promise.all([
      PetWindow.setSize(this.winW, this.winH),
      this.readPrimaryScale(),
      PetWindow.workArea().catch(() => this.area),
      inHost ? CurrentWindow.monitors().catch(() => [] as Monitor[]) : Promise.resolve([] as Monitor[]),
    ]);
    this.area = area;
    const start = {
      ...(p.position !== null
        ? fitSavedPosition(p.position, this.winW, this.winH, screensOf(monitors))
        : this.homePosition()),
    };
    if (this.peeking) start.y = peekTop(this.area, this.geometry);
    this.winPos = { ...start };
    await Promise.all([
      PetWindow.setPosition(start.x, start.y).catch(() => {}),
      PetWindow.clickThrough(true).catch(() => {}),
    ]);
    await PetWindow.show().catch(() => {});
    await this.readWindowPosition();
    await PetWindow.onMoved(() => {
      if (!this.pressing) void this.readWindowPosition();
    });
    // The bubble's picture is drawn again once its pixel font has arrived.
    void document.fonts
      ?.load('12px Galmuri11')
      .then(() => {
        this.view.redrawBubble();
        this.refreshView(true);
      })
      .catch(() => {}); // without the font the bubble keeps the fallback face
    this.frameTick();
    this.clockFrom = performance.now();
    this.scheduleClock(this.clock.nextTickIn());
    this.setPerchPoll(p.perch);
    this.view.stage.style.visibility = 'visible';
    this.refreshView(true);

    // What can wait comes after the first frame.
    if (inHost) void this.menus.createTray();
    this.welcome();
    this.weather.refreshWeather(true);
    void this.updates.checkForUpdate('auto');
  }

  private welcome(): void {
    const p = this.prefs;
    if (p.values.welcomed) {
      void this.clock.startTyping(false);
      setTimeout(() => void this.clock.offerKeyPermission(), 9000);
      return;
    }
    p.set('welcomed', true);
    setTimeout(() => this.say(uiText.hello, 5), 1200);
    setTimeout(() => void this.clock.startTyping(true), 3000);
    // Only macOS has a menu bar; elsewhere the icon sits in the panel's tray, as on Windows.
    const where = this.platform === 'macos' ? uiText.whereSettingsMac : uiText.whereSettingsWindows;
    setTimeout(() => this.say(where, 7), 6500);
  }

  say(text: string, seconds: number, extra: { caption?: string; onClick?: () => void } = {}): void {
    this.brain.say(text, seconds, extra);
    this.refreshView();
  }

  /** The monitors changed: a pet left on no monitor goes home on the primary one. */
  async monitorsChanged(): Promise<void> {
    const monitors = await CurrentWindow.monitors().catch(() => [] as Monitor[]);
    const screens = screensOf(monitors);
    const fitted = fitSavedPosition(this.winPos, this.winW, this.winH, screens);
    if (fitted === this.winPos) return;
    const area = primaryWorkArea(screens);
    if (area !== null) this.area = area;
    await this.moveWindow(homePosition(this.area, this.geometry));
  }

  // ---- window ----

  async readWindowPosition(): Promise<void> {
    try {
      const [pos, scale] = await Promise.all([PetWindow.position(), PetWindow.scale()]);
      this.winPos = { x: pos.x, y: pos.y };
      this.winScale = scale;
    } catch {
      return;
    }
    this.brain.eyeCenter = eyeCenter(this.winPos, this.geometry);
  }

  async readPrimaryScale(): Promise<void> {
    this.primaryScale = await PetWindow.primaryScale().catch(() => this.primaryScale);
  }

  async moveWindow(position: Point): Promise<void> {
    this.winPos = { x: position.x, y: position.y };
    this.brain.eyeCenter = eyeCenter(this.winPos, this.geometry);
    await PetWindow.setPosition(position.x, position.y).catch(() => {});
    await this.readWindowPosition();
    this.area = await PetWindow.workArea().catch(() => this.area);
  }

  moveWindowNow(position: Point): void {
    this.winPos = { x: position.x, y: position.y };
    this.brain.eyeCenter = eyeCenter(this.winPos, this.geometry);
    void PetWindow.setPosition(position.x, position.y).catch(() => {});
  }

  homePosition(): Point {
    return homePosition(this.area, this.geometry);
  }

  workArea(): Area {
    return { ...this.area };
  }

  setPeeking(on: boolean): void {
    if (on === this.peeking) return;
    this.peeking = on;
    this.brain.peeking = on;
    if (on) {
      void this.moveWindow({ x: this.winPos.x, y: peekTop(this.area, this.geometry) });
    } else {
      void this.moveWindow(this.prefs.values.position ?? this.homePosition());
    }
    this.refreshView(true);
  }

  async applySize(): Promise<void> {
    const before = this.geometry;
    const pos = this.winPos;
    this.geometry = computeGeometry(this.prefs.values.size, pixelRatio());
    this.poseKey = '';
    this.bubbleKey = null;
    this.view.layout(this.geometry);
    await PetWindow.setSize(this.winW, this.winH).catch(() => {});
    if (!this.peeking) {
      const next = keepBottomCentre(pos, before, this.geometry);
      this.prefs.set('position', next);
      await this.moveWindow(next);
    } else {
      await this.moveWindow({ x: pos.x, y: peekTop(this.area, this.geometry) });
    }
    this.refreshView(true);
  }

  // ---- talking ----

  freeToTalk(): boolean {
    const b = this.brain;
    return !b.typing && !b.thinking && !b.asleep && !this.peeking && b.bubble() === null;
  }

  today(): string {
    return localDate(new Date());
  }

  wasShownToday(mark: string): boolean {
    return this.prefs.values.shown[mark] === this.today();
  }

  markShownToday(mark: string): void {
    this.prefs.set('shown', { ...this.prefs.values.shown, [mark]: this.today() });
  }

  sendToPage(label: string, name: string, payload: unknown): void {
    void sendToPage(label, name, payload).catch(() => {});
  }

  refreshMenus(): void {
    this.menus.refreshMenus(false);
  }

  startFocus(minutes: number): void {
    this.clock.startFocus(minutes);
    this.kick();
  }
  stopFocus(): void {
    this.clock.stopFocus();
  }
  timerRunning(): boolean {
    return this.clock.timer !== null;
  }
  pendingUpdate(): string | null {
    return this.updates.pending;
  }
  installUpdate(): void {
    void this.updates.installUpdate();
  }

  // ---- preferences ----

  /** Filled by the messages module: store, apply and announce one preference. */
  applyPref<K extends keyof Prefs>(key: K, value: Prefs[K]): void {
    this.applyPrefHandler(key, value);
  }
  applyPrefHandler: <K extends keyof Prefs>(key: K, value: Prefs[K]) => void = (key, value) =>
    this.prefs.set(key, value);

  setPerchPoll(on: boolean): void {
    // The poll has nothing to do while perching is off; its timer runs only while it is on.
    if (on && this.perchTimer === null)
      this.perchTimer = setInterval(() => void this.wander.pollPerch(), 250);
    if (!on && this.perchTimer !== null) {
      clearInterval(this.perchTimer);
      this.perchTimer = null;
    }
  }

  // ---- frame tick and painting ----

  private quiet(): boolean {
    const b = this.brain;
    return (b.still || b.sleepingQuietly) && this.passThrough && !this.wander.busy();
  }

  /**
   * In the application, with nothing animating but breaths, blinks and one-shot actions, no
   * thinking dots and the mouse away: the host shows the frames from a plan, and the page sleeps
   * until the brain's next event.
   */
  private planned(): boolean {
    const b = this.brain;
    return inHost && b.plannable && this.passThrough && !this.wander.busy() && !(b.thinking && !this.peeking);
  }

  // ---- the one-second clock ----

  /** Ticks on whole seconds from the first, also across naps, so it counts no second twice or never. */
  private scheduleClock(seconds: number): void {
    if (this.clockTimer !== null) clearTimeout(this.clockTimer);
    this.clockDue = this.clockFrom + seconds * 1000;
    this.clockTimer = setTimeout(
      () => this.clockTick(seconds),
      Math.max(0, this.clockDue - performance.now()),
    );
  }

  private clockTick(seconds: number): void {
    this.clockTimer = null;
    // A page held up for longer (a stall) starts its seconds afresh instead of catching up.
    const now = performance.now();
    this.clockFrom = now - this.clockDue > 1000 ? now : this.clockDue;
    // A planned pet's brain waits for its next event: a changed bubble (the focus timer's text) is
    // shown at once, and a reading that says the user is back brings the next frame tick forward.
    void this.clock.tick(seconds).then(() => {
      if (this.planned()) this.updateBubble(false);
      this.kick();
    });
    this.everySecond();
    this.scheduleClock(this.clock.nextTickIn());
  }

  /** Ends the clock's nap when the pet woke, saw input or got a focus timer: it ticks at the next second. */
  private wakeClock(): void {
    if (this.clockTimer === null || this.clock.napping()) return;
    const now = performance.now();
    if (this.clockDue - now <= 1000) return;
    this.scheduleClock(Math.max(1, Math.ceil((now - this.clockFrom) / 1000)));
  }

  private nextTickDelay(): number {
    if (this.planned()) {
      // Awake again for the next event or where the host's plan runs out, whichever comes first.
      const until = Math.min(this.brain.nextEventAt(), this.plan?.until ?? Infinity);
      const wait = (until - this.brain.now) * 1000 + 1;
      return Math.min(Math.max(wait, FAST_TICK), PLAN_AHEAD * 1000);
    }
    return this.quiet() ? QUIET_TICK : FAST_TICK;
  }

  private schedule(delay: number): void {
    if (this.tickTimer !== null) clearTimeout(this.tickTimer);
    this.tickDelay = delay;
    this.tickDue = performance.now() + delay;
    this.tickTimer = setTimeout(() => this.frameTick(), delay);
  }

  /**
   * The next frame tick comes sooner when the pet's state now asks for it: it stopped being quiet,
   * or a planned pet started thinking (its dots move) or has an earlier event.
   */
  kick(): void {
    this.wakeClock();
    const delay = this.nextTickDelay();
    if (performance.now() + delay < this.tickDue - 1) this.schedule(delay);
  }

  private frameTick(): void {
    const now = performance.now();
    // A long gap is a stall (a suspended machine) unless the page chose to sleep that long.
    const longest = Math.max(0.25, this.tickDelay / 1000 + 0.25);
    const dt = this.lastTick === 0 ? 0 : Math.min(longest, (now - this.lastTick) / 1000);
    this.lastTick = now;
    this.brain.tick(dt);
    this.wander.step(dt);
    this.refreshView();
    this.schedule(this.nextTickDelay());
  }

  refreshView(force = false): void {
    if (this.planned()) {
      this.refreshPlanned(force);
    } else {
      // The host's plan ends with the next frame, which must go even if its pose is the same.
      if (this.plan !== null) force = true;
      this.plan = null;
      this.refreshFrame(force);
    }
    this.updateBubble(force);
    this.hoverAgain();
    this.kick();
  }

  /** Sends the frames from now to the brain's next event, unless the host's plan already has them. */
  private refreshPlanned(force: boolean): void {
    const from = this.brain.now;
    const { steps, until, through } = framePlan(this.brain);
    if (!force && this.lastFrame !== null && this.plan !== null && planHolds(this.plan, steps, through)) {
      this.catchUpWithPlan();
      return;
    }
    const frames = steps.map((step) => this.frames.frame(step.key, step.pose, step.particles));
    this.lastFrame = frames[0]!.grid;
    this.lastHeadTop = frames[0]!.headTop;
    this.poseKey = steps[0]!.key;
    const then = frames
      .slice(1)
      .map((frame, i) => ({ grid: frame.grid, after: (steps[i + 1]!.at - from) * 1000 }));
    this.view.drawFrame(this.lastFrame, this.geometry, pixelRatio(), then);
    this.plan = {
      steps: steps.map(({ at, key }, i) => ({ at, key, frame: frames[i]! })),
      until,
      from,
      sentAt: performance.now(),
    };
  }

  /**
   * The frame the host shows now from its plan: hit tests and the bubble's place follow it, not the
   * plan's first frame (a pet that dropped in would otherwise stay "in the air" for the mouse).
   */
  private catchUpWithPlan(): void {
    const plan = this.plan;
    if (plan === null) return;
    const elapsed = (performance.now() - plan.sentAt) / 1000;
    let shown = plan.steps[0]!;
    for (const step of plan.steps) if (step.at - plan.from <= elapsed) shown = step;
    this.lastFrame = shown.frame.grid;
    this.lastHeadTop = shown.frame.headTop;
    this.poseKey = shown.key;
  }

  private refreshFrame(force: boolean): void {
    const brain = this.brain;
    const pose = brain.pose();
    const key = JSON.stringify(pose);
    const particles = brain.particles.length > 0;
    if (force || particles || key !== this.poseKey || this.lastFrame === null) {
      if (particles) {
        this.lastFrame = renderFrame(pose, brain.particles);
        this.lastHeadTop = headTopRow(this.lastFrame);
      } else {
        const cached = this.frames.frame(key, pose);
        this.lastFrame = cached.grid;
        this.lastHeadTop = cached.headTop;
      }
      this.poseKey = particles ? '' : key;
      this.view.drawFrame(this.lastFrame, this.geometry, pixelRatio());
    }
  }

  private updateBubble(force: boolean): void {
    const content = this.brain.bubble();
    const key = content === null ? '' : `${content.caption ?? ''}|${content.text}`;
    const head = this.lastFrame !== null ? this.lastHeadTop : 0;
    if (!force && key === this.bubbleKey) {
      this.view.placeBubble(this.geometry, head, pixelRatio());
      return;
    }
    this.bubbleKey = key;
    this.view.setBubble(content);
    this.view.placeBubble(this.geometry, head, pixelRatio());
  }

  // ---- mouse ----

  private hitTest(x: number, y: number): boolean {
    this.catchUpWithPlan();
    const box = this.view.bubbleBox();
    if (box !== null && insideBox(box, x, y)) return true;
    return this.lastFrame !== null && hitsPet(this.lastFrame, this.geometry, x, y);
  }

  /** Takes clicks while the mouse is over the pet or its bubble and lets them through elsewhere. */
  private takeClicks(x: number, y: number): boolean {
    const hit = this.hitTest(x, y);
    if (hit === this.passThrough) {
      this.passThrough = !hit;
      void PetWindow.clickThrough(this.passThrough).catch(() => {});
      this.kick();
    }
    return hit;
  }

  /** A pet that lands, turns or walks under a still mouse takes its clicks without a wiggle. */
  private hoverAgain(): void {
    if (this.lastCursor === null || this.pressing) return;
    this.takeClicks(this.lastCursor.x - this.winPos.x, this.lastCursor.y - this.winPos.y);
  }

  onCursor(payload: unknown): void {
    const raw = Array.isArray(payload)
      ? { x: Number(payload[0]), y: Number(payload[1]) }
      : (payload as Point | null);
    if (raw === null || !Number.isFinite(raw.x) || !Number.isFinite(raw.y)) return;
    const scale = this.cursorScale > 0 ? this.cursorScale : 1;
    const at = { x: raw.x / scale, y: raw.y / scale };
    this.clock.noteInput();
    this.wakeClock();
    const looked = this.brain.lookDirection();
    this.brain.cursor = at;
    // A planned pet sleeps between its events; its eyes follow the mouse all the same.
    const look = this.brain.lookDirection();
    if (this.planned() && (look.x !== looked.x || look.y !== looked.y)) this.refreshView();
    const dx = this.lastCursor === null ? 0 : at.x - this.lastCursor.x;
    const dy = this.lastCursor === null ? 0 : at.y - this.lastCursor.y;
    this.lastCursor = at;
    if (this.pressing) return;
    const x = at.x - this.winPos.x;
    const y = at.y - this.winPos.y;
    const hit = this.takeClicks(x, y);
    const box = this.view.bubbleBox();
    if (!hit || this.peeking || (box !== null && insideBox(box, x, y))) {
      this.rubX = 0;
      this.rubY = 0;
      return;
    }
    this.rubX = this.rub(dx, this.rubX);
    this.rubY = this.rub(dy, this.rubY);
  }

  /** One rub per reversal of the mouse's direction; yields the new stored direction. */
  private rub(delta: number, stored: number): number {
    if (Math.abs(delta) < 2) return stored;
    const s = Math.sign(delta);
    if (stored !== 0 && stored !== s) {
      this.brain.rubbed();
      this.kick();
    }
    return s;
  }

  onPointerDown(event: PointerEvent, onBubble: boolean): void {
    if (event.button !== 0) return;
    (event.currentTarget as Element | null)?.setPointerCapture?.(event.pointerId);
    this.pressing = true;
    this.dragging = false;
    const now = performance.now();
    this.press = {
      screen: { x: event.screenX, y: event.screenY },
      winPos: { ...this.winPos },
      time: now,
      sampleX: event.screenX,
      sampleTime: now,
      onBubble,
    };
  }

  onPointerMove(event: PointerEvent): void {
    const press = this.press;
    if (!this.pressing || press === null || press.onBubble) return;
    const dx = event.screenX - press.screen.x;
    const dy = event.screenY - press.screen.y;
    if (!this.dragging) {
      if (!isDrag(dx, dy)) return;
      this.dragging = true;
      if (this.peeking) {
        this.peeking = false;
        this.brain.peeking = false;
        this.fullscreenPeek = false;
      }
      this.brain.dragBegan();
    }
    const now = performance.now();
    this.brain.dragVX = smoothDragVX(
      this.brain.dragVX,
      event.screenX - press.sampleX,
      (now - press.sampleTime) / 1000,
    );
    press.sampleX = event.screenX;
    press.sampleTime = now;
    this.moveWindowNow({ x: Math.round(press.winPos.x) + dx, y: Math.round(press.winPos.y) + dy });
    this.refreshView();
  }

  onPointerUp(event: PointerEvent): void {
    const press = this.press;
    if (!this.pressing || press === null) return;
    if (event.button !== 0) return;
    this.press = null;
    this.pressing = false;
    if (press.onBubble) {
      const action = this.brain.dismissMessage();
      action?.();
      this.refreshView();
      return;
    }
    if (this.dragging) {
      this.dragging = false;
      this.brain.dragEnded();
      void this.readWindowPosition().then(() => {
        this.prefs.set('position', { ...this.winPos });
        this.wander.holdPerch();
        if (this.prefs.values.hidden) this.applyPref('hidden', false);
      });
    } else if (this.peeking) {
      if (this.prefs.values.hidden) this.applyPref('hidden', false);
    } else {
      this.brain.clicked();
    }
    this.refreshView();
  }

  // ---- host events ----

  onKey(): void {
    this.clock.noteInput();
    this.clock.countToday('keys');
    this.brain.keyPressed();
    this.refreshView();
  }

  onAgent(payload: unknown): void {
    this.agentEvents += 1;
    const raw = (payload ?? {}) as Record<string, unknown>;
    const text = (name: string) => (typeof raw[name] === 'string' ? (raw[name] as string) : '');
    const event: AgentEvent = {
      agent: text('agent'),
      session: text('session'),
      title: text('title'),
      project: text('project'),
      signal: text('signal'),
      detail: text('detail'),
    };
    const key = workKey(event);
    const caption = agentCaption(event);
    const reaction = agentReaction(event.signal, event.detail, uiText);
    if (reaction.work === 'start') this.brain.workStarted(key);
    if (reaction.work === 'end') this.brain.workEnded(key);
    if (reaction.countDone) this.clock.countToday('aiDone');
    const pet = reaction.pet;
    if (pet?.kind === 'celebrate') this.brain.celebrate(pet.text, { caption });
    if (pet?.kind === 'attention') this.brain.attention(pet.text, { caption, seconds: pet.seconds });
    if (pet?.kind === 'worry') this.brain.worry(pet.text, caption);
    this.refreshView();
  }

  onReopen(): void {
    if (this.prefs.values.hidden) this.applyPref('hidden', false);
    this.say(uiText.hereIAm, 3);
  }
}

/** The paw print at twice its size as a CSS cursor with its hot spot in the middle. */
function pawCursor(): string {
  try {
    const grid = renderPawCursor();
    const canvas = document.createElement('canvas');
    canvas.width = grid.width * 2;
    canvas.height = grid.height * 2;
    const context = canvas.getContext('2d');
    if (context === null) return 'pointer';
    const small = document.createElement('canvas');
    small.width = grid.width;
    small.height = grid.height;
    small
      .getContext('2d')
      ?.putImageData(new ImageData(new Uint8ClampedArray(grid.data), grid.width, grid.height), 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(small, 0, 0, canvas.width, canvas.height);
    return `url(${canvas.toDataURL('image/png')}) ${grid.width} ${grid.height}, pointer`;
  } catch {
    return 'pointer';
  }
}
