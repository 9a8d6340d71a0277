// Start-up and lifetime of the real application: one instance, `reopen`, the cursor watcher,
// the shell's own commands and quitting.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchMochi, MochiApp } from "../lib/app";
import { sleep, waitFor, XSession } from "../lib/session";

let session: XSession;
let app: MochiApp;

beforeAll(async () => {
  session = await XSession.start();
  app = await MochiApp.start(session);
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

describe("shell commands", () => {
  it.each([
    ["platform_name", {}, "linux"],
    ["key_permission", {}, true],
    ["request_key_permission", {}, null],
  ])("%s answers %j", async (cmd, args, expected) => {
    expect(await app.command("pet", cmd, args)).toEqual(expected);
  });

  it("refuses unknown names, names differing in case, and bad arguments, doing nothing", async () => {
    for (const cmd of ["no_such_command", "QUIT", "Open_play"]) {
      const reply = await app.command("pet", cmd);
      expect(reply).toHaveProperty("error");
    }
    expect(await app.command("pet", "open_play", {})).toHaveProperty("error");
    expect(await app.command("pet", "open_play", { tab: 5 })).toHaveProperty(
      "error",
    );
    const titles = await session
      .x("xdotool", "search", "--onlyvisible", "--name", ".")
      .catch(() => "");
    expect(titles).not.toContain("놀이");
    expect(app.child.exitCode).toBeNull();
  });
});

describe("single instance", () => {
  it("a second launch ends at once, leaves the first running, and the pet page gets reopen", async () => {
    await app.page(
      "pet",
      `window.__reopens = []; window.__mochi.listen('reopen', (p) => window.__reopens.push(p)); return true`,
    );
    const second = launchMochi(session, app.home, app.debugDir + "-second");
    const exit = await second.exited;
    expect(exit).toEqual({ code: 0, signal: null });
    const reopens = await waitFor(async () => {
      const got = await app.page<unknown[]>("pet", "return window.__reopens");
      return got.length > 0 ? got : null;
    }, "reopen");
    expect(reopens).toEqual([null]);
    expect(app.child.exitCode).toBeNull();
  });
});

describe("cursor watcher", () => {
  it("reports mouse moves in physical pixels and stays quiet while the mouse is still", async () => {
    await session.x("xdotool", "mousemove", "100", "120");
    await app.page(
      "pet",
      `window.__cursor = []; window.__mochi.listen('cursor', (p) => window.__cursor.push(p)); return true`,
    );
    await session.x("xdotool", "mousemove", "321", "234");
    await waitFor(async () => {
      const got = await app.page<number[][]>("pet", "return window.__cursor");
      return got.some(([x, y]) => x === 321 && y === 234);
    }, "the cursor event");
    await sleep(150);
    const before = (await app.page<number[][]>("pet", "return window.__cursor"))
      .length;
    await sleep(400); // about 12 watcher periods with a still mouse
    const after = (await app.page<number[][]>("pet", "return window.__cursor"))
      .length;
    expect(after).toBe(before);
    await session.x("xdotool", "mousemove", "322", "234");
    await waitFor(
      async () => {
        const got = await app.page<number[][]>("pet", "return window.__cursor");
        return got.at(-1)?.[0] === 322;
      },
      "the one-pixel move",
      2000,
    );
  });
});

describe("quit", () => {
  it("ends the process with status 0", async () => {
    void app.command("pet", "quit").catch(() => undefined);
    const exit = await Promise.race([
      app.exited,
      sleep(10_000).then(() => "still running"),
    ]);
    expect(exit).toEqual({ code: 0, signal: null });
  });
});
