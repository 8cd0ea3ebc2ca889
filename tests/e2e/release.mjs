// A throw-away release for the updater's end-to-end tests: install trees shaped like the
// release tarball's, a fresh minisign key, the tarball signed and offered by tools/release.sh,
// and a loopback server for the manifest and the package that the test steers.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';

const REPO = resolve(import.meta.dirname, '..', '..');
const run = (file, args) => execFileSync(file, args, { stdio: ['ignore', 'pipe', 'inherit'] });
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** The top folder of the release tarball of `version`. */
export const treeName = (version) => `tallywise-${version}-linux-x86_64`;

/**
 * Writes an install tree of `version` into `parent` (bin/tallywise printing the version, the
 * marker of a tarball install, the version record and `filler` random bytes); returns its root.
 */
export function makeInstallTree(parent, version, filler = 0) {
  const root = join(parent, treeName(version));
  mkdirSync(join(root, 'bin'), { recursive: true });
  mkdirSync(join(root, 'share', 'tallywise'), { recursive: true });
  writeFileSync(join(root, 'bin', 'tallywise'), `#!/bin/sh\necho ${version}\n`);
  chmodSync(join(root, 'bin', 'tallywise'), 0o755);
  writeFileSync(join(root, 'share', 'tallywise', 'tarball-install'), '');
  writeFileSync(join(root, 'share', 'tallywise', 'version'), `${version}\n`);
  writeFileSync(join(root, 'share', 'tallywise', 'filler'), randomBytes(filler));
  return root;
}

/** What bin/tallywise of the tree at `root` prints: the tree's version. */
export const versionOf = (root) => readFileSync(join(root, 'bin', 'tallywise'), 'utf8').split('\n')[1].slice('echo '.length);

/**
 * A loopback server for `latest.json` and one package, with the state a test changes:
 * `manifest` (text, or null for 204 No Content), `held` (a promise the manifest's answer waits
 * for), `checks` (the manifest requests so far) and the package's bytes, sent in `chunks` pieces `chunkGapMs` apart with their length.
 */
export async function startUpdateServer() {
  const state = { manifest: null, held: null, checks: 0, packageName: '', packageBytes: Buffer.alloc(0), chunks: 8, chunkGapMs: 150 };
  const server = createServer(async (request, response) => {
    if (request.url === '/latest.json') {
      state.checks += 1;
      await state.held;
      if (state.manifest === null) return response.writeHead(204).end();
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(state.manifest);
    } else if (request.url === `/${state.packageName}`) {
      const bytes = state.packageBytes;
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
      const size = Math.ceil(bytes.length / state.chunks);
      for (let at = 0; at < bytes.length; at += size) {
        response.write(bytes.subarray(at, at + size));
        await sleep(state.chunkGapMs);
      }
      response.end();
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const base = `http://127.0.0.1:${server.address().port}`;
  return { state, base, endpoint: `${base}/latest.json`, close: () => server.close() };
}

/**
 * A release of `version` in `scratch`, signed by a fresh key with tools/release.sh, whose
 * manifest (with `notes`) offers it from `server`; the server then serves that manifest and
 * package. Resolves with the public key the updater must be given.
 */
export function publishRelease(scratch, server, version, notes) {
  const source = join(scratch, 'release-source');
  mkdirSync(source, { recursive: true });
  makeInstallTree(source, version, 400_000);
  const tarball = join(scratch, `${treeName(version)}.tar.gz`);
  run('tar', ['czf', tarball, '-C', source, treeName(version)]);
  run('minisign', ['-G', '-W', '-p', join(scratch, 'key.pub'), '-s', join(scratch, 'key.sec')]);
  const notesFile = join(scratch, 'notes.txt');
  writeFileSync(notesFile, notes);
  run(join(REPO, 'tools', 'release.sh'), ['--key', join(scratch, 'key.sec'), '--url', server.base, '--notes', notesFile, '--out', scratch, tarball]);
  server.state.manifest = readFileSync(join(scratch, 'latest.json'), 'utf8');
  server.state.packageName = `${treeName(version)}.tar.gz`;
  server.state.packageBytes = readFileSync(tarball);
  return readFileSync(join(scratch, 'key.pub')).toString('base64');
}
