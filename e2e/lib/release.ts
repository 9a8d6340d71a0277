// Release material for the update tests: user install folders made from the built executables,
// newer releases stamped from the same executables, tarballs (hostile ones too), throwaway
// minisign keys, and a local https server with its own certificate.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildDir } from './session';

const stampTag = Buffer.from('mochi-version-stamp:');
const stampSize = 64;

/** Copies a built executable with another version written into its version stamp. */
export function stampedCopy(source: string, dest: string, version: string): void {
  const bytes = readFileSync(source);
  const at = bytes.indexOf(stampTag);
  if (at < 0 || bytes.indexOf(stampTag, at + 1) >= 0) throw new Error(`no single version stamp in ${source}`);
  const text = Buffer.alloc(stampSize - stampTag.length);
  text.write(version);
  text.copy(bytes, at + stampTag.length);
  writeFileSync(dest, bytes);
  chmodSync(dest, 0o755);
}

/** A folder holding both executables (at `version`), with the user install marker or without. */
export function makeInstall(folder: string, version: string | null, marker: boolean): void {
  mkdirSync(folder, { recursive: true });
  for (const name of ['mochi', 'mochi-desktop']) {
    if (version === null) copyFileSync(join(buildDir, name), join(folder, name));
    else stampedCopy(join(buildDir, name), join(folder, name), version);
  }
  if (marker) writeFileSync(join(folder, '.mochi-install'), '');
}

/** Every path below `folder` with a hash of its content: "nothing was replaced" compares these. */
export function snapshot(folder: string): Record<string, string> {
  const out: Record<string, string> = {};
  const walk = (dir: string, prefix: string) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const info = statSync(path);
      if (info.isDirectory()) walk(path, `${prefix}${name}/`);
      else
        out[prefix + name] = createHash('sha256').update(readFileSync(path)).digest('hex') + ` ${info.mode}`;
    }
  };
  walk(folder, '');
  return out;
}

export const run = (command: string, args: string[], cwd?: string) =>
  execFileSync(command, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

export class SigningKey {
  readonly secret: string;
  readonly publicFile: string;
  constructor(folder: string, name: string) {
    this.secret = join(folder, `${name}.key`);
    this.publicFile = join(folder, `${name}.pub`);
    run('minisign', ['-G', '-W', '-p', this.publicFile, '-s', this.secret]);
  }
  /** The build setting's form: Base64 of the whole public-key file. */
  get setting(): string {
    return readFileSync(this.publicFile).toString('base64');
  }
  /** The .minisig text over `file`, with minisign's own trusted comment unless one is given. */
  sign(file: string, trustedComment?: string): string {
    const sig = `${file}.minisig`;
    rmSync(sig, { force: true });
    run('minisign', [
      '-S',
      '-s',
      this.secret,
      '-m',
      file,
      '-x',
      sig,
      ...(trustedComment ? ['-t', trustedComment] : []),
    ]);
    return readFileSync(sig, 'utf8');
  }
}

/** Packs `stage/mochi` (or whatever `stage` holds) into a tar.gz; `extra` are raw tar arguments. */
export function packTar(stage: string, file: string, ...extra: string[]): void {
  run('tar', ['--owner=0', '--group=0', '-czf', file, '-C', stage, ...extra, 'mochi']);
}

/** A local https server with a certificate made for it; routes are set per test. */
export class ReleaseServer {
  readonly folder = mkdtempSync(join(tmpdir(), 'mochi-release-server-'));
  readonly caFile = join(this.folder, 'cert.pem');
  private server!: Server;
  /** path -> body, or a function that answers the request itself. */
  routes = new Map<string, Buffer | ((res: import('node:http').ServerResponse) => void)>();

  async start(): Promise<void> {
    const key = join(this.folder, 'key.pem');
    run('openssl', [
      'req',
      '-x509',
      '-newkey',
      'ec',
      '-pkeyopt',
      'ec_paramgen_curve:prime256v1',
      '-nodes',
      '-keyout',
      key,
      '-out',
      this.caFile,
      '-days',
      '1',
      '-subj',
      '/CN=localhost',
      '-addext',
      'subjectAltName=DNS:localhost,IP:127.0.0.1',
    ]);
    this.server = createServer({ key: readFileSync(key), cert: readFileSync(this.caFile) }, (req, res) => {
      const route = this.routes.get((req.url ?? '').split('?')[0]);
      if (route === undefined) {
        res.writeHead(404).end();
      } else if (typeof route === 'function') {
        route(res);
      } else {
        res.writeHead(200, { 'Content-Length': route.length }).end(route);
      }
    });
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
  }

  get origin(): string {
    return `https://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
    rmSync(this.folder, { recursive: true, force: true });
  }
}
