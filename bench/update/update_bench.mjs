// The updater's two costs the user waits through, measured on the release tarball's install:
//   install  update_download_and_install of a 20 MB signed package from a loopback server,
//            through tallywise-devserver's updater (download, minisign check, unpack beside,
//            swap), from the command to its reply;
//   stall    a server that sends one byte every half second, as hostile probing did: the time
//            from the check, and from the install, to their failure texts;
//   restart  the app's downtime across a restart: process_restart starts the new process and
//            only then ends the old one, so the window is gone from the old one's exit until
//            the new one maps its window and the page first paints in it (the new process's
//            start-up to those two moments is what is timed).
// Usage (the restart part needs a display):
//   make package && xvfb-run -a -s "-screen 0 1280x900x24" node bench/update/update_bench.mjs build
import { execFileSync, spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startDevserver } from '../../tests/e2e/harness.mjs';

const PACKAGE_MB = 20;
const RUNS = 5;
const TITLE = 'Tallywise — Claude Code Token Coach';

const build = resolve(process.argv[2] ?? 'build');
const scratch = mkdtempSync(join(tmpdir(), 'tallywise-update-bench-'));
const tarballName = (v) => `tallywise-${v}-linux-x86_64.tar.gz`;
const built = readdirSync(build).find((name) => /^tallywise-.*-linux-x86_64\.tar\.gz$/.test(name));
if (!built) throw new Error(`no release tarball in ${build}: run make package first`);
const version = built.slice('tallywise-'.length, -'-linux-x86_64.tar.gz'.length);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const run = (file, args, options = {}) => execFileSync(file, args, { stdio: ['ignore', 'pipe', 'inherit'], ...options });

/** The release tarball unpacked into a fresh folder: the install the updater replaces. */
function freshInstall(name) {
  const parent = join(scratch, name);
  rmSync(parent, { recursive: true, force: true });
  mkdirSync(parent);
  run('tar', ['xzf', join(build, tarballName(version)), '-C', parent]);
  return join(parent, `tallywise-${version}-linux-x86_64`);
}

/** A 20 MB release: the real tree plus incompressible filler, as 9.9.9, signed by a fresh key. */
function makeRelease() {
  const tree = freshInstall('release-source');
  writeFileSync(join(tree, 'share', 'tallywise', 'filler'), randomBytes(PACKAGE_MB * 1024 * 1024));
  writeFileSync(join(tree, 'share', 'tallywise', 'version'), '9.9.9\n');
  const renamed = join(scratch, 'release-source', 'tallywise-9.9.9-linux-x86_64');
  run('mv', [tree, renamed]);
  const tarball = join(scratch, tarballName('9.9.9'));
  run('tar', ['czf', tarball, '-C', join(scratch, 'release-source'), 'tallywise-9.9.9-linux-x86_64']);
  run('minisign', ['-G', '-W', '-p', join(scratch, 'key.pub'), '-s', join(scratch, 'key.sec')]);
  return { tarball, publicKey: readFileSync(join(scratch, 'key.pub')).toString('base64') };
}

async function serveRelease(release) {
  const bytes = readFileSync(release.tarball);
  const server = createServer((request, response) => {
    if (request.url === '/latest.json') {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(readFileSync(join(scratch, 'latest.json')));
    } else if (request.url === `/${tarballName('9.9.9')}`) {
      response.writeHead(200, { 'Content-Length': bytes.length });
      response.end(bytes);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const base = `http://127.0.0.1:${server.address().port}`;
  run(join(process.cwd(), 'tools', 'release.sh'), ['--key', join(scratch, 'key.sec'), '--url', base, '--out', scratch, release.tarball]);
  return { server, base, size: bytes.length };
}

async function command(url, name, args = {}) {
  const token = new URL(url).searchParams.get('token');
  const response = await fetch(new URL(`/ipc/${name}`, url), {
    method: 'POST',
    headers: { 'X-Tallywise-Token': token, 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  const value = await response.json();
  if (response.status !== 200) throw new Error(`${name}: ${value}`);
  return value;
}

async function measureInstall(release) {
  const { server, base, size } = await serveRelease(release);
  const home = mkdtempSync(join(scratch, 'home-'));
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const root = freshInstall('install');
    const { child, url } = await startDevserver(home, join(build, 'tallywise-devserver'), [
      '--update-endpoint', `${base}/latest.json`, '--update-pubkey', release.publicKey, '--install-dir', root,
    ]);
    try {
      const update = await command(url, 'update_check');
      const started = performance.now();
      await command(url, 'update_download_and_install', { id: update.id, channel: 'bench-progress' });
      times.push(performance.now() - started);
      if (!readFileSync(join(root, 'share', 'tallywise', 'filler')).length) throw new Error('the new tree is not in place');
    } finally {
      child.kill();
    }
  }
  server.close();
  console.log(`install: ${(size / 1e6).toFixed(1)} MB package, median ${median(times).toFixed(0)} ms ` +
    `(runs: ${times.map((t) => t.toFixed(0)).join(', ')})`);
}

/** The id of the visible app window, or null. */
function appWindow() {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--name', TITLE]).toString().trim().split('\n')[0] || null;
  } catch {
    return null; // xdotool exits 1 while no window matches
  }
}

function windowDigest(id) {
  return createHash('sha1').update(run('xwd', ['-silent', '-id', id], { maxBuffer: 64 << 20 })).digest('hex');
}

async function measureRestart() {
  if (!process.env.DISPLAY) {
    console.log('restart: skipped (no DISPLAY; run under xvfb-run)');
    return;
  }
  const root = freshInstall('restart');
  const home = mkdtempSync(join(scratch, 'home-'));
  const mapped = [];
  const painted = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    const app = spawn(join(root, 'bin', 'tallywise'), [], { env: { ...process.env, HOME: home }, stdio: 'ignore' });
    let id = null;
    while (!(id = appWindow())) await sleep(5);
    mapped.push(performance.now() - started);
    // The page has painted once the window's pixels differ from the empty frame it mapped with.
    const blank = windowDigest(id);
    while (windowDigest(id) === blank) await sleep(10);
    painted.push(performance.now() - started);
    app.kill();
    await new Promise((ended) => app.once('exit', ended));
  }
  console.log(`restart: new window mapped after median ${median(mapped).toFixed(0)} ms, page painted after ` +
    `${median(painted).toFixed(0)} ms (runs: ${painted.map((t) => t.toFixed(0)).join(', ')})`);
}

/**
 * The check and the install against a server that trickles a byte every half second: the
 * manifest under /slow, and the package that the whole manifest at /latest.json names.
 */
async function measureStall(release) {
  const trickle = async (response, body) => {
    for (let at = 0; at < body.length && !response.destroyed; at++) {
      response.write(body.subarray(at, at + 1));
      await sleep(500);
    }
    response.end();
  };
  const server = createServer((request, response) => {
    const manifest = readFileSync(join(scratch, 'latest.json'));
    if (request.url === '/latest.json') return response.writeHead(200).end(manifest);
    response.writeHead(200);
    void trickle(response, request.url === '/slow/latest.json' ? manifest : readFileSync(release.tarball));
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const base = `http://127.0.0.1:${server.address().port}`;
  run(join(process.cwd(), 'tools', 'release.sh'), ['--key', join(scratch, 'key.sec'), '--url', `${base}/slow`, '--out', scratch, release.tarball]);
  const home = mkdtempSync(join(scratch, 'home-'));
  const start = (endpoint) =>
    startDevserver(home, join(build, 'tallywise-devserver'), [
      '--update-endpoint', endpoint, '--update-pubkey', release.publicKey, '--install-dir', freshInstall('stall'),
    ]);
  const timed = async (url, name, args) => {
    const started = performance.now();
    const outcome = await command(url, name, args).then(() => 'succeeded', (failure) => failure.message);
    return `${((performance.now() - started) / 1000).toFixed(1)} s: ${outcome}`;
  };
  const slow = await start(`${base}/slow/latest.json`);
  const whole = await start(`${base}/latest.json`);
  try {
    console.log(`stall: the check ended after ${await timed(slow.url, 'update_check')}`);
    const update = await command(whole.url, 'update_check');
    console.log(`stall: the install ended after ${await timed(whole.url, 'update_download_and_install', { id: update.id, channel: 'bench' })}`);
  } finally {
    slow.child.kill();
    whole.child.kill();
    server.close();
  }
}

try {
  const release = makeRelease();
  await measureInstall(release);
  await measureStall(release);
  await measureRestart();
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
