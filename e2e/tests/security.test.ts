// What pages may not do: leave their origin, reach files outside the embedded table, call the
// host from a frame, or use operations outside the capability table.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { sleep, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;
let server: Server;
let serverHits: string[] = [];
let foreign = '';

beforeAll(async () => {
  server = createServer((request, response) => {
    serverHits.push(request.url ?? '');
    response.end('<script>window.webkit.messageHandlers.mochi.postMessage("{}")</script>');
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  foreign = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  session = await XSession.start();
  app = await MochiApp.start(session);
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
  server?.close();
});

describe('page files', () => {
  it('serves table entries with their content type and the security policy', async () => {
    const got = await app.page<{
      status: number;
      type: string | null;
      csp: string | null;
    }>(
      'pet',
      `const r = await fetch('/index.html');
       return { status: r.status, type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy') }`,
    );
    expect(got).toMatchObject({
      status: 200,
      type: 'text/html; charset=utf-8',
    });
    expect(got.csp).toContain("default-src 'self'");
    const connect = got.csp?.split(';').find((d) => d.trim().startsWith('connect-src'));
    expect(connect?.trim().split(/\s+/).slice(1).sort()).toEqual([
      "'self'",
      'https://air-quality-api.open-meteo.com',
      'https://api.open-meteo.com',
    ]);
  });

  it('refuses requests to any other outside origin before they leave the page', async () => {
    const refused = await app.page<string[]>(
      'pet',
      `const out = [];
       document.addEventListener('securitypolicyviolation', (e) => out.push(e.blockedURI));
       for (const url of ['${foreign}/x', 'https://lanternmill.com/']) {
         try { await fetch(url); } catch {}
       }
       await new Promise((r) => setTimeout(r, 200));
       return out;`,
    );
    expect(refused.map((u) => new URL(u).origin)).toEqual([foreign, 'https://lanternmill.com']);
    expect(serverHits.filter((u) => u === '/x')).toEqual([]);
  });

  it.each([
    '/../index.html',
    '/%2e%2e/index.html',
    '/assets/%2E%2E/index.html',
    '/%2fetc%2fpasswd',
    '/..%5cindex.html',
    '/index.html%00',
    '/etc/passwd',
    '/nothing.js',
  ])('answers %s with nothing from outside the table', async (path) => {
    // The URL parser resolves dot segments (also %2e ones) before a request is made; whatever
    // still reaches the scheme handler must not escape the table.
    const got = await app.page<{ status: number | string; resolved: string }>(
      'pet',
      `const address = 'mochi://localhost' + ${JSON.stringify(path)};
       const resolved = new URL(address).pathname;
       try { const r = await fetch(address); return { status: r.status, resolved }; }
       catch (e) { return { status: 'failed', resolved }; }`,
    );
    if (got.resolved === '/index.html') expect(got.status).toBe(200);
    else expect(got.status).not.toBe(200);
  });
});

describe('origin', () => {
  it('refuses navigation away, new windows and foreign frames', async () => {
    serverHits = [];
    await app.page('pet', `location.href = ${JSON.stringify(foreign + '/away')}; return true`);
    await app.page('pet', `window.open(${JSON.stringify(foreign + '/popup')}); return true`);
    await app.page('pet', `location.href = 'file:///etc/passwd'; return true`); // what a dropped file would do
    await app.page(
      'pet',
      `const f = document.createElement('iframe'); f.src = ${JSON.stringify(foreign + '/frame')}; document.body.append(f); return true`,
    );
    await sleep(700);
    expect(await app.page('pet', 'return location.href')).toBe('mochi://localhost/index.html');
    expect(serverHits).toEqual([]);
  });

  it('answers nothing to a frame without the bridge, even of our own origin', async () => {
    const reply = await app.page<string>(
      'pet',
      `const f = document.createElement('iframe'); f.src = '/settings.html'; document.body.append(f);
       await new Promise((r) => f.addEventListener('load', r));
       if (f.contentWindow.__mochi) return 'bridge in frame';
       try { await f.contentWindow.webkit.messageHandlers.mochi.postMessage(JSON.stringify({ cmd: 'quit', args: {} })); return 'answered'; }
       catch (e) { return String(e.message ?? e); }`,
    );
    expect(reply).toBe('refused');
    await sleep(300);
    expect(app.child.exitCode).toBeNull();
  });

  it('answers nothing to a message that forges the token', async () => {
    const reply = await app.page<string>(
      'pet',
      `try { await window.webkit.messageHandlers.mochi.postMessage(JSON.stringify({ token: '0'.repeat(32), cmd: 'quit' })); return 'answered'; }
       catch (e) { return String(e.message ?? e); }`,
    );
    expect(reply).toBe('refused');
    expect(app.child.exitCode).toBeNull();
  });

  it('refuses operations outside the capability table', async () => {
    const reply = await app.page<string>(
      'pet',
      `try { await window.__mochi.op('shell.execute', { command: 'true' }); return 'answered'; }
       catch (e) { return String(e.message ?? e); }`,
    );
    expect(reply).toContain('not allowed');
  });

  it('opens no link of another kind', async () => {
    const reply = await app.page<string>(
      'pet',
      `try { await window.__mochi.op('opener.open', { url: 'file:///etc/passwd' }); return 'opened'; }
       catch (e) { return String(e.message ?? e); }`,
    );
    expect(reply).toContain('only http');
  });
});
