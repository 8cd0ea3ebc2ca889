// The dev server's descriptors under clients that come and go: its open descriptors before and
// after 1,000 keep-alive clients that each make one request and leave, the same for 1,000 that
// connect and leave without a word, how long a silent client keeps its connection, and the
// listen queue's length, and the peak memory a 100 MB command body costs. Run by hand:
//
//   node bench/devserver/connections_bench.mjs [build/tallywise-devserver]
import { readdirSync, readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { makeHome, startDevserver, writeTranscript } from '../../tests/e2e/harness.mjs';

const CLIENTS = 1000;
const AT_ONCE = 50;

const devserver = process.argv[2] ?? 'build/tallywise-devserver';
const openDescriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const settle = () => new Promise((resolve) => setTimeout(resolve, 500));

/** One connection to `port`: sends `request` (if any), waits for a whole reply, then leaves. */
function visit(port, request) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => {
      if (!request) return socket.end(resolve);
      socket.write(request);
    });
    let reply = '';
    socket.on('data', (chunk) => {
      reply += chunk;
      const head = reply.indexOf('\r\n\r\n');
      const length = /content-length: *(\d+)/i.exec(reply);
      if (head >= 0 && length && reply.length >= head + 4 + Number(length[1])) socket.end(resolve);
    });
    socket.on('error', reject);
  });
}

async function visits(port, request) {
  for (let done = 0; done < CLIENTS; done += AT_ONCE) {
    await Promise.all(Array.from({ length: AT_ONCE }, () => visit(port, request)));
  }
  await settle();
}

/** Seconds until the server closes a connection on which nothing is ever sent (capped at 120). */
function silentLifetime(port) {
  const started = performance.now();
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    const cap = setTimeout(() => { socket.destroy(); resolve(Infinity); }, 120_000);
    socket.on('close', () => { clearTimeout(cap); resolve((performance.now() - started) / 1000); });
    socket.on('error', () => {});
  });
}

/** The listen queue's length: for a listening socket, /proc/net/tcp has no backlog, ss does. */
async function listenBacklog(port) {
  const { execFileSync } = await import('node:child_process');
  const line = execFileSync('ss', ['-ltnH', `sport = :${port}`], { encoding: 'utf8' }).trim();
  return Number(line.split(/\s+/)[2]);
}

/** The process's peak resident memory in MB. */
const peakMemory = (pid) => Math.round(Number(/VmHWM:\s*(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024);

/** POSTs a JSON body of `size` bytes to a command; resolves with the reply's status. */
function postBody(port, token, size) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.write(`POST /ipc/list_transcripts HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Tallywise-Token: ${token}\r\n` +
        `Content-Length: ${size}\r\n\r\n{"padding":"`);
      const piece = 'x'.repeat(1 << 20);
      for (let left = size - 14; left > 0; left -= piece.length) socket.write(piece.slice(0, Math.min(left, piece.length)));
      socket.write('"}');
    });
    let reply = '';
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('close', () => resolve(Number(reply.split(' ')[1]) || 'no reply'));
    socket.on('error', reject);
  });
}

const home = makeHome();
writeTranscript(home.path, 'alpha/s1.jsonl', ['{"type":"user"}']);
const { child, url } = await startDevserver(home.path, devserver);
const port = Number(new URL(url).port);
const token = new URL(url).searchParams.get('token');
try {
  const keepAlive = `GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: keep-alive\r\n\r\n`;
  const before = openDescriptors(child.pid);
  await visits(port, keepAlive);
  const afterKeepAlive = openDescriptors(child.pid);
  await visits(port, null);
  const afterSilent = openDescriptors(child.pid);
  console.log(`devserver ${devserver}`);
  console.log(`open descriptors: ${before} at start, ${afterKeepAlive} after ${CLIENTS} keep-alive clients left, ` +
    `${afterSilent} after ${CLIENTS} more that left without a request`);
  console.log(`listen backlog: ${await listenBacklog(port)} (net.core.somaxconn ${readFileSync('/proc/sys/net/core/somaxconn', 'utf8').trim()})`);
  const peakBefore = peakMemory(child.pid);
  const status = await postBody(port, token, 100 << 20);
  console.log(`a 100 MB command body: ${status}, peak memory ${peakBefore} → ${peakMemory(child.pid)} MB`);
  const lifetime = await silentLifetime(port);
  console.log(`a silent client is disconnected after ${Number.isFinite(lifetime) ? lifetime.toFixed(1) + ' s' : 'more than 120 s'}`);
  console.log(`open descriptors after that wait: ${openDescriptors(child.pid)}`);
} finally {
  child.kill('SIGTERM');
  home.remove();
}
