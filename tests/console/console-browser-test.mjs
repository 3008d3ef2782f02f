// The operator console in a real browser: headless Chromium (Debian's chromium package) driven by
// puppeteer-core, against a back-end on loopback seeded with serverload's players. Signs in, finds a
// player, locks them (their next call gets 423), publishes a settings value (a headless game run
// takes it), rolls it back, sets a fault and finds it in the request log; a player named like
// markup shows as text and no dialog opens. Any console error or page error of the page fails the
// test. Screenshots of each page go to SCREENSHOT_DIR.
//
// Environment: BACKEND, SERVERLOAD, SKIDLINE, CACHEDUMP (programs), SEED (the back-end's seed
// file), SCREENSHOT_DIR, CHROMIUM (default /usr/bin/chromium). Exit 0 passed, 1 failed.
import { spawn, spawnSync } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const MARKUP_NAME = '<img src=x onerror=alert(1)>';
const env = process.env;
const scratch = mkdtempSync(path.join(tmpdir(), 'skidline-console-'));
const children = [];
let browser = null;

function fail(message) {
  throw new Error(message);
}

function check(condition, message) {
  if (!condition) fail(message);
}

async function cleanUp() {
  if (browser) await browser.close().catch(() => {});
  for (const child of children) if (child.exitCode === null) child.kill('SIGKILL');
  rmSync(scratch, { recursive: true, force: true });
}

// Starts the back-end and waits for its "listening" and "console" lines.
function startBackend() {
  const child = spawn(env.BACKEND, ['--listen', '127.0.0.1:0', '--seed', env.SEED, '--data', path.join(scratch, 'backend.sqlite'),
    '--log', path.join(scratch, 'requests.jsonl'), '--console', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(child);
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the back-end did not start')), 15000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const listening = /listening (\S+)/.exec(text);
      const consoleUrl = /console (\S+)/.exec(text);
      if (listening && consoleUrl) {
        clearTimeout(timer);
        resolve({ base: `http://${listening[1]}/`, consoleUrl: consoleUrl[1] });
      }
    });
    child.on('exit', (code) => reject(new Error(`the back-end exited with ${code}`)));
  });
}

function run(program, args, seconds) {
  const result = spawnSync(program, args, { encoding: 'utf8', timeout: seconds * 1000 });
  return { status: result.status, out: (result.stdout || '') + (result.stderr || '') };
}

// One call as the game's client makes it: the payload with "request_data" and, for a player, its
// signature under the creation key.
async function call(base, method, callPath, args, player, extra) {
  const requestData = JSON.stringify({ args, time: Date.now(), uri: new URL(callPath.slice(1), base).href });
  const payload = { install_id: 'console-browser-test', game_id: 'zelvoro', game_edition_id: 'android',
    game_edition_version: '1.1.1.673', auth_resource_variant: '', utc_offset: 0, request_data: requestData, ...extra };
  if (player) {
    payload.auth_player_id = player.id;
    payload.request_data_hash = createHmac('sha256', player.key).update(requestData).digest('base64');
  }
  const url = new URL(callPath.slice(1), base);
  let response;
  if (method === 'GET') {
    for (const [k, v] of Object.entries(payload)) url.searchParams.set(k, typeof v === 'string' ? v : JSON.stringify(v));
    response = await fetch(url);
  } else {
    response = await fetch(url, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload) });
  }
  const outer = await response.json().catch(() => ({}));
  return { status: response.status, inner: outer.response ? JSON.parse(outer.response) : outer };
}

async function markupPlayer(base) {
  const created = await call(base, 'POST', '/live/users', {}, null, { vendor_id: MARKUP_NAME, locale: 'en_GB' });
  check(created.status === 201, `player creation answered ${created.status}`);
  const resources = created.inner.resources;
  const player = { id: resources.order[0], key: resources.creation_key };
  const updated = await call(base, 'PUT', `/live/users/${player.id}`, { country: MARKUP_NAME }, player);
  check([200, 203, 205].includes(updated.status), `the country update answered ${updated.status}`);
  const events = await call(base, 'POST', '/live/analytics_events', { events: [{ event_type: MARKUP_NAME,
    device_time_ms: Date.now(), order: 1, parameters: { level_number: MARKUP_NAME } }] }, player);
  check(events.status === 200, `the markup event answered ${events.status}`);
  return player;
}

async function main() {
  for (const name of ['BACKEND', 'SERVERLOAD', 'SKIDLINE', 'SEED', 'SCREENSHOT_DIR']) check(env[name], `${name} is not set`);
  mkdirSync(env.SCREENSHOT_DIR, { recursive: true });
  const { base, consoleUrl } = await startBackend();
  const token = readFileSync(path.join(scratch, 'backend.sqlite.operator-token'), 'utf8').trim();

  const load = run(env.SERVERLOAD, ['--server', base, '--players', '40', '--seconds', '2', '--seed', '1', '--pace-ms', '100'], 60);
  check(load.status === 0, `serverload failed:\n${load.out}`);
  const player = await markupPlayer(base);

  const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  browser = await puppeteer.launch({
    executablePath: env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...(isRoot ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
      '--window-size=1280,900'],
    defaultViewport: { width: 1280, height: 900 },
  });
  const page = await browser.newPage();
  const problems = [];
  const dialogs = [];
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console error: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.dismiss(); });
  // The whole page, or only the window for a long one (the request log).
  const shot = (name, fullPage = true) => page.screenshot({ path: path.join(env.SCREENSHOT_DIR, `console-${name}.png`), fullPage });
  const go = async (hash, selector) => {
    await page.evaluate((h) => { location.hash = h; }, hash);
    await page.waitForSelector(selector, { timeout: 10000 });
  };

  // Sign in.
  await page.goto(consoleUrl, { waitUntil: 'networkidle0' });
  await page.waitForSelector('#signIn');
  await shot('signin');
  await page.type('#token', token);
  await page.type('#name', 'browser test');
  await page.click('#signIn button[type=submit]');
  await page.waitForSelector('#playerCount');
  const players = await page.$eval('#playerCount .value', (node) => node.textContent);
  check(Number(players.replace(/,/g, '')) === 41, `the overview counts ${players} players, not 41`);
  await page.waitForSelector('#requestChart polyline');
  await shot('overview');

  // Find the player by its country (the markup text) and open its page.
  await go('#/live/players', '#playerSearch');
  await shot('players');
  await page.type('#playerSearch', MARKUP_NAME);
  await Promise.all([page.waitForFunction(() => /· 1 players$/.test(document.getElementById('pagerText')?.textContent || '')),
    page.click('#playerSearchForm button')]);
  const row = await page.$$eval('tbody tr td', (cells) => cells.map((cell) => cell.textContent));
  check(row.includes(MARKUP_NAME), `the markup name is not shown as text: ${JSON.stringify(row)}`);
  check((await page.$$('main img')).length === 0, 'the markup name became an element');
  await Promise.all([page.waitForSelector('#lockButton'), page.click('a.playerLink')]);
  const shownId = await page.$eval('#playerId', (node) => node.textContent);
  check(shownId === player.id, `the player page shows ${shownId}`);
  check((await page.$$('main img')).length === 0, 'the player page holds an element from the markup name');
  const cells = await page.$$eval('main td', (nodes) => nodes.map((node) => node.textContent));
  check(cells.includes(MARKUP_NAME) && cells.some((text) => text.includes(`"level_number":"${MARKUP_NAME}"`)),
    'the markup event and its parameter are not shown as text');

  // Lock: the player's next call gets 423.
  await page.click('#lockButton');
  await page.waitForFunction(() => document.getElementById('lockState')?.textContent === 'locked');
  await shot('player');
  const locked = await call(base, 'GET', `/live/users/${player.id}`, {}, player);
  check(locked.status === 423, `a locked player's call answered ${locked.status}`);

  // Settings: a wrong kind is refused with its path; a good value publishes.
  await go('#/live/settings', '#settingsEditor');
  const original = JSON.parse(await page.$eval('#settingsEditor', (node) => node.value));
  const edited = structuredClone(original);
  edited.gameplaySettings.crateCoins = 'many';
  const setEditor = (document) => page.$eval('#settingsEditor', (node, text) => { node.value = text; }, JSON.stringify(document, null, 2));
  await setEditor(edited);
  await page.click('#checkSettings');
  await page.waitForSelector('#settingsFault');
  const fault = await page.$eval('#settingsFault', (node) => node.textContent);
  check(fault.includes('gameplaySettings.crateCoins'), `the editor's fault does not name the path: ${fault}`);
  edited.gameplaySettings.crateCoins = 77;
  edited.abGroup = MARKUP_NAME;  // a text the game carries and never reads
  await setEditor(edited);
  await page.type('#settingsNote', 'more crate coins');
  await page.click('#publishSettings');
  await page.waitForFunction(() => document.getElementById('settingsVersion')?.textContent === '2');
  const diff = await page.$$eval('#settingsResult td', (nodes) => nodes.map((node) => node.textContent));
  check(diff.includes('gameplaySettings.crateCoins') && diff.includes(MARKUP_NAME), `the diff lacks a change: ${JSON.stringify(diff)}`);
  check((await page.$$('main img')).length === 0, 'a settings text became an element');
  await shot('settings');

  // A headless game run fetches the published document.
  const gameData = path.join(scratch, 'game');
  const game = run(env.SKIDLINE, ['--headless', '--races', '1', '--seed', '7', '--data-dir', gameData, '--server', base], 90);
  check(game.status === 0 && /race /.test(game.out), `the headless game run failed:\n${game.out.slice(-2000)}`);
  const log = readFileSync(path.join(scratch, 'requests.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  check(log.some((line) => line.path === '/live/games-settings' && line.code === 200), 'the game did not fetch the settings');
  if (env.CACHEDUMP) {
    const dump = run(env.CACHEDUMP, [path.join(gameData, 'pelto_cache.dat.gz1')], 30);
    check(dump.status === 0 && /"crateCoins": ?77/.test(dump.out), `the game's cache does not hold the published value:\n${dump.out.slice(0, 500)}`);
  }

  // Roll back to the seed's document.
  await page.click('button.rollback[data-version="1"]');
  await page.waitForFunction(() => document.getElementById('settingsVersion')?.textContent === '3');
  const rolledBack = JSON.parse(await page.$eval('#settingsEditor', (node) => node.value));
  check(rolledBack.gameplaySettings.crateCoins === original.gameplaySettings.crateCoins, 'the rollback did not restore the value');

  // A fault set in the form answers the next call and shows in the request log.
  await go('#/live/faults', '#addFault');
  await page.click('#addFault');
  const rule = 'tr.fault:last-child';
  await page.$eval(`${rule} [name=name]`, (node) => { node.value = 'console-503'; });
  await page.$eval(`${rule} [name=path]`, (node) => { node.value = '/live/bank'; });
  await page.$eval(`${rule} [name=count]`, (node) => { node.value = '1'; });
  await page.click('#applyFaults');
  await page.waitForFunction(() => /Applied/.test(document.getElementById('faultStatus')?.textContent || ''));
  await shot('faults');
  const other = await call(base, 'GET', '/live/bank', {}, player);
  check(other.status === 503, `the fault's call answered ${other.status}`);
  await go('#/live/log', '#refreshLog');
  const faults = await page.$$eval('tbody tr td span.bad', (nodes) => nodes.map((node) => node.textContent));
  check(faults.includes('console-503'), `the request log does not show the fault: ${JSON.stringify(faults)}`);
  await shot('log', false);

  await go('#/live/abtests', 'h1');
  await page.waitForFunction(() => /A\/B tests/.test(document.querySelector('h1')?.textContent || ''));
  await shot('abtests');
  await go('#/live/audit', 'h1');
  await page.waitForFunction(() => /Audit/.test(document.querySelector('h1')?.textContent || ''));
  const audited = await page.$$eval('tbody tr td:nth-child(5)', (cells) => cells.map((cell) => cell.textContent));
  for (const what of ['lock player', 'publish settings', 'roll back settings', 'fault script'])
    check(audited.includes(what), `the audit log lacks "${what}": ${JSON.stringify(audited)}`);
  await shot('audit');

  await page.click('#signOut');
  await page.waitForSelector('#signIn');
  check(dialogs.length === 0, `a dialog opened: ${dialogs.join(', ')}`);
  check(problems.length === 0, problems.join('\n'));
}

const watchdog = setTimeout(() => {
  console.error('console browser test: out of time');
  cleanUp().finally(() => process.exit(1));
}, 110000);
main().then(async () => {
  clearTimeout(watchdog);
  await cleanUp();
  console.log('console browser test: passed');
  process.exit(0);
}, async (error) => {
  clearTimeout(watchdog);
  console.error(`console browser test: ${error.stack || error.message}`);
  await cleanUp();
  process.exit(1);
});
