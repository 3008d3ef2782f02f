// The operator's console: one page, drawn from the back-end's JSON endpoints. Everything shown
// goes in as text (textContent, attribute values), never as markup: player names, countries, event
// parameters and settings texts come from outside.
'use strict';

const state = { csrf: null, who: null, environments: ['live', 'test'] };
const PAGES = [
  ['overview', 'Overview'], ['players', 'Players'], ['settings', 'Settings'],
  ['abtests', 'A/B tests'], ['faults', 'Faults'], ['log', 'Request log'], ['audit', 'Audit'],
];
const FAULT_KINDS = ['code', 'no_code', 'empty_success', 'outer_message', 'not_json', 'cut_before',
  'cut_after', 'hang', 'delay', 'freeze', 'clock_skew'];

// el('td', {class: 'code'}, 'text', otherNode): an element with attributes, properties and children.
function el(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else if (key === 'value' || key === 'checked') node[key] = value;
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

function svg(tag, attributes, text) {
  const node = document.createElementNS('http://www.w3.org/2000/svg', tag);
  for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = String(text);
  return node;
}

function when(ms) {
  if (!ms) return '—';
  return new Date(ms).toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
}

function jsonText(value) {
  if (value === undefined || value === null) return '—';
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function table(headings, rows, rowAttributes) {
  return el('table', {},
    el('thead', {}, el('tr', {}, headings.map((h) => el('th', {}, h)))),
    el('tbody', {}, rows.length ? rows.map((cells, i) => el('tr', rowAttributes ? rowAttributes(i) : {},
      cells.map((cell) => (cell instanceof Node && cell.tagName === 'TD') ? cell : el('td', {}, cell))))
      : el('tr', {}, el('td', { colspan: headings.length, class: 'muted' }, 'none'))));
}

// Keys that hold a time in ms since 1970 are shown as a date too.
const TIME_KEYS = /(_on|^last_active|_time|_ms)$/;

function keyValues(object) {
  const entries = object && typeof object === 'object' ? Object.entries(object) : [];
  return table(['key', 'value'], entries.map(([k, v]) => [k, el('td', { class: 'code' },
    TIME_KEYS.test(k) && typeof v === 'number' && v > 0 ? `${when(v)} (${v})` : jsonText(v))]));
}

function milliseconds(value) {
  return typeof value === 'number' ? value.toFixed(2) : '';
}

function message(text, good) {
  return el('div', { class: 'message ' + (good ? 'good' : 'bad'), role: 'status' }, text);
}

async function api(method, path, body) {
  const headers = { 'Accept': 'application/json' };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (method !== 'GET' && state.csrf) headers['X-CSRF-Token'] = state.csrf;
  const response = await fetch(path, {
    method, headers, credentials: 'same-origin', body: body === undefined ? undefined : JSON.stringify(body),
  });
  let data = {};
  try { data = await response.json(); } catch (error) { data = { message: 'the answer was not JSON' }; }
  if (response.status === 401 && path !== '/api/session') {
    state.csrf = null;
    renderSignIn('Your session has ended: sign in again.');
    throw new Error('signed out');
  }
  return { status: response.status, ok: response.ok, data };
}

function route() {
  const parts = location.hash.replace(/^#\/?/, '').split('/').map(decodeURIComponent);
  const environment = state.environments.includes(parts[0]) ? parts[0] : state.environments[0];
  const page = PAGES.some(([name]) => name === parts[1]) ? parts[1] : 'overview';
  return { environment, page, rest: parts.slice(2) };
}

function link(environment, page, ...rest) {
  return '#/' + [environment, page, ...rest].map(encodeURIComponent).join('/');
}

function drawHeader(current) {
  const environments = document.getElementById('environments');
  environments.replaceChildren(...state.environments.map((name) => el('a', {
    href: link(name, current.page), class: name === current.environment ? 'current' : undefined,
  }, name)));
  const pages = document.getElementById('pages');
  pages.replaceChildren(...PAGES.map(([name, title]) => el('a', {
    href: link(current.environment, name), class: name === current.page ? 'current' : undefined,
  }, title)));
  document.getElementById('who').replaceChildren('signed in as ', el('strong', {}, state.who || ''),
    el('button', { class: 'secondary', id: 'signOut', onclick: signOut }, 'Sign out'));
}

function show(...nodes) {
  document.getElementById('page').replaceChildren(...nodes.filter((node) => node));
}

function renderSignIn(notice) {
  document.getElementById('environments').replaceChildren();
  document.getElementById('pages').replaceChildren();
  document.getElementById('who').replaceChildren();
  const token = el('input', { id: 'token', type: 'password', autocomplete: 'off', required: true });
  const name = el('input', { id: 'name', type: 'text', maxlength: 64, placeholder: 'for the audit log' });
  const status = el('div', {});
  const form = el('form', { class: 'signin', id: 'signIn' },
    el('h1', {}, 'Sign in'),
    el('p', { class: 'muted' }, 'The operator token is in the back-end\'s operator-token file (mode 0600).'),
    el('label', { for: 'token' }, 'Operator token'), token,
    el('label', { for: 'name' }, 'Your name'), name,
    el('p', {}, el('button', { type: 'submit' }, 'Sign in')), status);
  if (notice) status.replaceChildren(message(notice, false));
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const answer = await api('POST', '/api/session', { token: token.value.trim(), name: name.value });
    if (!answer.ok) {
      status.replaceChildren(message(answer.data.message || 'sign-in refused', false));
      return;
    }
    state.csrf = answer.data.csrf;
    state.who = answer.data.who;
    render();
  });
  show(form);
  token.focus();
}

async function signOut() {
  await api('DELETE', '/api/session');
  state.csrf = null;
  state.who = null;
  renderSignIn('Signed out.');
}

// Requests per second (left scale) and p99 in ms (right scale) for each minute of the last hour.
function chart(minutes) {
  const width = 900, height = 240, left = 52, right = 60, top = 16, bottom = 30;
  const plotW = width - left - right, plotH = height - top - bottom;
  const maxRps = Math.max(1, ...minutes.map((m) => m.per_second));
  const maxP99 = Math.max(1, ...minutes.map((m) => m.p99_ms));
  const x = (i) => left + (minutes.length <= 1 ? 0 : (i * plotW) / (minutes.length - 1));
  const y = (value, max) => top + plotH - (value / max) * plotH;
  const root = svg('svg', { class: 'chart', id: 'requestChart', viewBox: `0 0 ${width} ${height}`, role: 'img' });
  root.append(svg('title', {}, 'Requests per second and p99 per minute, last hour'));
  root.append(svg('line', { class: 'axis', x1: left, y1: top + plotH, x2: left + plotW, y2: top + plotH }));
  root.append(svg('line', { class: 'axis', x1: left, y1: top, x2: left, y2: top + plotH }));
  root.append(svg('line', { class: 'axis', x1: left + plotW, y1: top, x2: left + plotW, y2: top + plotH }));
  for (const fraction of [0, 0.5, 1]) {
    const yy = top + plotH - fraction * plotH;
    root.append(svg('text', { class: 'rpsLabel', x: left - 6, y: yy + 4, 'text-anchor': 'end' }, (maxRps * fraction).toFixed(1)));
    root.append(svg('text', { class: 'p99Label', x: left + plotW + 6, y: yy + 4 }, (maxP99 * fraction).toFixed(1)));
  }
  root.append(svg('text', { x: left, y: height - 8 }, '60 min ago'));
  root.append(svg('text', { x: left + plotW, y: height - 8, 'text-anchor': 'end' }, 'now'));
  root.append(svg('text', { class: 'rpsLabel', x: left + 8, y: top + 10 }, 'requests/s'));
  root.append(svg('text', { class: 'p99Label', x: left + plotW - 8, y: top + 10, 'text-anchor': 'end' }, 'p99 ms'));
  const points = (value, max) => minutes.map((m, i) => `${x(i).toFixed(1)},${y(value(m), max).toFixed(1)}`).join(' ');
  root.append(svg('polyline', { class: 'rps', points: points((m) => m.per_second, maxRps) }));
  root.append(svg('polyline', { class: 'p99', points: points((m) => m.p99_ms, maxP99) }));
  return root;
}

function card(label, value, id) {
  const text = String(value);
  return el('div', { class: 'card', id }, el('div', { class: 'label' }, label),
    el('div', { class: text.length > 12 ? 'value small' : 'value' }, text));
}

async function renderOverview(environment) {
  const { data } = await api('GET', `/api/env/${environment}/overview`);
  const status = el('div', {});
  const versionInput = el('input', { id: 'minimumVersion', value: data.minimum_version, placeholder: 'none', size: 10 });
  const gate = el('form', { class: 'inline' },
    el('button', { type: 'button', class: data.maintenance ? 'secondary' : 'danger', id: 'maintenanceToggle',
      onclick: async () => {
        const answer = await api('PUT', `/api/env/${environment}/maintenance`, { on: !data.maintenance });
        if (answer.ok) render(); else status.replaceChildren(message(answer.data.message, false));
      } }, data.maintenance ? 'End maintenance' : 'Start maintenance'),
    el('label', { for: 'minimumVersion' }, 'Minimum version'), versionInput,
    el('button', { type: 'submit', class: 'secondary' }, 'Set'));
  gate.addEventListener('submit', async (event) => {
    event.preventDefault();
    const answer = await api('PUT', `/api/env/${environment}/minimum-version`, { version: versionInput.value.trim() });
    if (answer.ok) render(); else status.replaceChildren(message(answer.data.message, false));
  });
  const codes = Object.entries(data.error_codes || {});
  show(
    el('h1', {}, `Overview: ${environment}`),
    el('div', { class: 'cards' },
      card('Players', data.players.toLocaleString('en'), 'playerCount'),
      card('Locked', data.locked, 'lockedCount'),
      card('Maintenance', data.maintenance ? 'on' : 'off', 'maintenance'),
      card('Minimum version', data.minimum_version || 'none', 'minimumVersionCard'),
      card('Requests, last hour', data.requests_last_hour.toLocaleString('en')),
      card('Faults active', data.faults.length, 'faultCount'),
      card('Settings updated', when(data.settings_updated_on))),
    gate, status,
    el('h2', {}, 'Requests per second and p99, per minute'),
    chart(data.minutes),
    el('div', { class: 'grid2' },
      el('div', {}, el('h2', {}, 'Error codes, last hour'),
        table(['code', 'requests'], codes.map(([code, count]) => [code, count]))),
      el('div', {}, el('h2', {}, 'Active fault rules'),
        table(['name', 'fault', 'path', 'player', 'uses left'], data.faults.map((rule) => [
          rule.name, rule.fault, rule.path || 'any', rule.player || 'any',
          rule.remaining < 0 ? 'unlimited' : rule.remaining])))));
}

async function renderPlayers(environment, rest) {
  const query = rest[0] || '';
  const page = Math.max(1, parseInt(rest[1] || '1', 10) || 1);
  const { data } = await api('GET', `/api/env/${environment}/players?q=${encodeURIComponent(query)}&page=${page}&per_page=50`);
  const input = el('input', { id: 'playerSearch', type: 'search', value: query, size: 40,
    placeholder: 'player id (or its start), vendor id or country' });
  const form = el('form', { class: 'inline', id: 'playerSearchForm' }, input, el('button', { type: 'submit' }, 'Search'));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    location.hash = link(environment, 'players', input.value.trim(), '1');
  });
  const pager = el('div', { class: 'pager' },
    el('button', { class: 'secondary', disabled: page <= 1, onclick: () => { location.hash = link(environment, 'players', query, String(page - 1)); } }, 'Previous'),
    el('span', { id: 'pagerText' }, `page ${data.page} of ${Math.max(1, data.pages)} · ${data.total.toLocaleString('en')} players`),
    el('button', { class: 'secondary', disabled: page >= data.pages, onclick: () => { location.hash = link(environment, 'players', query, String(page + 1)); } }, 'Next'));
  show(el('h1', {}, `Players: ${environment}`), form, pager,
    table(['player', 'country', 'vendor id', 'locked', 'created'], data.players.map((player) => [
      el('td', { class: 'code' }, el('a', { href: link(environment, 'players', '@', player.player_id), class: 'playerLink' }, player.player_id)),
      player.country, player.vendor_id, player.locked ? el('span', { class: 'bad' }, 'locked') : 'no', when(player.created_on)])));
}

async function renderPlayer(environment, playerId) {
  const answer = await api('GET', `/api/env/${environment}/players/${encodeURIComponent(playerId)}`);
  if (!answer.ok) return show(el('h1', {}, 'Player'), message(answer.data.message, false));
  const data = answer.data;
  const status = el('div', {});
  const lockButton = el('button', { id: 'lockButton', class: data.locked ? 'secondary' : 'danger', onclick: async () => {
    const changed = await api('PUT', `/api/env/${environment}/players/${encodeURIComponent(playerId)}/lock`, { locked: !data.locked });
    if (changed.ok) render(); else status.replaceChildren(message(changed.data.message, false));
  } }, data.locked ? 'Unlock' : 'Lock');
  const consents = data.consent_record && Array.isArray(data.consent_record.consents) ? data.consent_record.consents : [];
  show(
    el('h1', {}, 'Player ', el('span', { class: 'code', id: 'playerId' }, playerId)),
    el('p', {}, 'Status: ', el('strong', { id: 'lockState', class: data.locked ? 'bad' : 'good' }, data.locked ? 'locked' : 'not locked'), ' ', lockButton),
    status,
    el('div', { class: 'grid2' },
      el('div', {}, el('h2', {}, 'Identity'), keyValues(data.identity)),
      el('div', {}, el('h2', {}, 'A/B groups'), keyValues(data.client_ab_groups),
        el('h2', {}, 'Bank'), keyValues(data.bank), el('h2', {}, 'Inventory'), keyValues(data.inventory))),
    el('h2', {}, `Mutation history (last counted index ${data.last_mutation_index})`),
    table(['time', 'code', 'applied', 'refused', 'skipped'], data.mutation_batches.map((line) => [
      when(line.time), line.code, el('td', { class: 'code' }, (line.applied || []).join(', ')),
      el('td', { class: 'code' }, (line.refused || []).join(', ')), el('td', { class: 'code' }, (line.skipped || []).join(', '))])),
    data.has_request_log ? null : el('p', { class: 'muted' }, 'No request log: start the back-end with --log FILE to see requests and batches.'),
    el('h2', {}, 'Consent record'),
    table(['consent', 'status', 'device time'], consents.map((c) => [c.consent_id, c.status, when(c.device_time)])),
    el('h2', {}, 'Last requests'),
    table(['time', 'method', 'path', 'code', 'fault', 'ms'], data.requests.slice().reverse().map((line) => [
      when(line.time), line.method, el('td', { class: 'code' }, line.path), line.code, line.fault || '', milliseconds(line.ms)])),
    el('h2', {}, 'Analytics events (the last 100)'),
    table(['event', 'device time', 'parameters'], data.events.map((event) => [
      event.event_type, when(event.device_time_ms), el('td', { class: 'code' }, jsonText(event.parameters))])));
}

function changesTable(changes) {
  return table(['path', 'before', 'after'], changes.map((change) => [
    el('td', { class: 'code' }, change.path),
    el('td', { class: 'code' }, change.added ? '(absent)' : jsonText(change.before)),
    el('td', { class: 'code' }, change.removed ? '(absent)' : jsonText(change.after))]));
}

async function renderSettings(environment) {
  const { data } = await api('GET', `/api/env/${environment}/settings`);
  const editor = el('textarea', { id: 'settingsEditor', spellcheck: 'false' });
  editor.value = JSON.stringify(data.document, null, 2);
  const note = el('input', { id: 'settingsNote', size: 40, placeholder: 'what and why (for the history)' });
  const result = el('div', { id: 'settingsResult' });
  const parsed = () => {
    try { return { document: JSON.parse(editor.value) }; } catch (error) { return { error: error.message }; }
  };
  const check = async (publish) => {
    const text = parsed();
    if (text.error) return result.replaceChildren(message('Not JSON: ' + text.error, false));
    const answer = publish
      ? await api('POST', `/api/env/${environment}/settings`, { document: text.document, note: note.value })
      : await api('POST', `/api/env/${environment}/settings/check`, { document: text.document });
    const fault = answer.data.fault;
    if (fault) return result.replaceChildren(el('div', { class: 'message bad', id: 'settingsFault' }, 'Not published: ', el('span', { class: 'code' }, fault.path), ' ', fault.message));
    if (!answer.ok) return result.replaceChildren(message(answer.data.message, false));
    if (publish) {
      await renderSettings(environment);
      document.getElementById('settingsResult').replaceChildren(message(`Published version ${answer.data.version} (updated_on ${answer.data.updated_on}); games take it at their next settings fetch.`, true), changesTable(answer.data.changes));
      return undefined;
    }
    return result.replaceChildren(message(`No fault. ${answer.data.changes.length} change(s) against the document served:`, true), changesTable(answer.data.changes));
  };
  show(
    el('h1', {}, `Settings document: ${environment}`),
    el('p', {}, 'Serving version ', el('strong', { id: 'settingsVersion' }, data.version), ', updated_on ',
      el('span', { class: 'code', id: 'settingsUpdatedOn' }, data.updated_on), ` (${when(data.updated_on)})`),
    editor,
    el('form', { class: 'inline' }, note,
      el('button', { type: 'button', class: 'secondary', id: 'checkSettings', onclick: () => check(false) }, 'Check and diff'),
      el('button', { type: 'button', id: 'publishSettings', onclick: () => check(true) }, 'Publish')),
    result,
    el('h2', {}, 'History'),
    table(['version', 'published', 'by', 'note', 'updated_on', ''], data.history.map((version) => [
      version.version, when(version.published_on), version.by, version.note, el('td', { class: 'code' }, version.updated_on),
      version.served ? el('td', { class: 'good' }, 'served')
        : el('td', {}, el('button', { class: 'secondary rollback', 'data-version': version.version, onclick: async () => {
          const answer = await api('POST', `/api/env/${environment}/settings/rollback`, { version: version.version });
          if (!answer.ok) return result.replaceChildren(message(answer.data.message, false));
          await renderSettings(environment);
          document.getElementById('settingsResult').replaceChildren(message(`Rolled back: version ${answer.data.version} holds version ${version.version}'s document.`, true), changesTable(answer.data.changes));
          return undefined;
        } }, 'Roll back to this'))])));
}

async function renderAbTests(environment) {
  const { data } = await api('GET', `/api/env/${environment}/abtests`);
  const format = (value, digits) => (value === null || value === undefined ? '—' : Number(value).toFixed(digits));
  show(el('h1', {}, `A/B tests: ${environment}`),
    el('p', { class: 'muted' }, 'Races are the game-over events; the level is each player\'s highest level_number in them; sessions are session_length events. Each figure gives the count it rests on.'),
    ...(data.tests.length ? data.tests.map((test) => el('section', {}, el('h2', {}, test.test),
      table(['group', 'players', 'with events', 'races (per player)', 'mean level (players)', 'sessions (per player)'],
        test.groups.map((group) => [group.group, group.players, group.players_with_events,
          `${group.races} (${format(group.races_per_player, 2)})`,
          `${format(group.mean_level, 2)} (${group.level_players})`,
          `${group.sessions} (${format(group.sessions_per_player, 2)})`]))))
      : [el('p', {}, 'No player belongs to an A/B test yet.')]));
}

function faultRow(rule, environments) {
  const input = (name, value, size) => el('input', { name, value: value === undefined || value === null ? '' : value, size: size || 10 });
  const select = (name, options, value) => el('select', { name }, options.map(([v, label]) => el('option', { value: v, selected: v === value }, label)));
  return el('tr', { class: rule.remaining === 0 ? 'fault spent' : 'fault' },
    el('td', {}, input('name', rule.name, 10)),
    el('td', {}, select('environment', [['', 'any'], ...environments.map((e) => [e, e])], rule.environment || '')),
    el('td', {}, select('method', [['', 'any'], ['GET', 'GET'], ['POST', 'POST'], ['PUT', 'PUT']], rule.method || '')),
    el('td', {}, input('path', rule.path, 18)),
    el('td', {}, input('player', rule.player, 14)),
    el('td', {}, input('count', rule.remaining > 0 ? rule.remaining : '', 5)),
    el('td', {}, select('fault', FAULT_KINDS.map((k) => [k, k]), rule.fault || 'code')),
    el('td', {}, input('code', rule.code === undefined ? 503 : rule.code, 4)),
    el('td', {}, input('ms', rule.ms || '', 6)),
    el('td', {}, el('button', { type: 'button', class: 'secondary', onclick: (event) => event.target.closest('tr').remove() }, 'Remove')));
}

function readFaultRow(row) {
  const value = (name) => row.querySelector(`[name="${name}"]`).value.trim();
  const rule = { fault: value('fault') };
  for (const name of ['name', 'environment', 'method', 'path', 'player']) if (value(name)) rule[name] = value(name);
  for (const name of ['count', 'ms']) if (value(name)) rule[name] = Number(value(name));
  const needsCode = ['code', 'no_code', 'outer_message', 'not_json'].includes(rule.fault);
  if (needsCode && value('code')) rule.code = Number(value('code'));
  return rule;
}

async function renderFaults(environment) {
  const { data } = await api('GET', '/api/faults');
  const body = el('tbody', { id: 'faultRules' }, data.rules.map((rule) => faultRow(rule, state.environments)));
  const status = el('div', { id: 'faultStatus' });
  const apply = async () => {
    const rows = [...body.querySelectorAll('tr.fault:not(.spent)')];
    const answer = await api('PUT', '/api/faults', { rules: rows.map(readFaultRow) });
    if (!answer.ok) return status.replaceChildren(message('Not applied: ' + answer.data.message, false));
    await renderFaults(environment);
    document.getElementById('faultStatus').replaceChildren(message(`Applied: ${answer.data.rules.length} rule(s) answer the next requests.`, true));
    return undefined;
  };
  show(el('h1', {}, 'Faults'),
    el('p', { class: 'muted' }, 'The fault script as a form: the first rule that matches a request (environment, method, path with a trailing * for a prefix, player) and has uses left answers it. Applied at once; spent rules are dropped.'),
    el('table', {}, el('thead', {}, el('tr', {}, ['name', 'environment', 'method', 'path', 'player', 'count', 'fault', 'code', 'ms', ''].map((h) => el('th', {}, h)))), body),
    el('form', { class: 'inline' },
      el('button', { type: 'button', class: 'secondary', id: 'addFault', onclick: () => body.append(faultRow({ environment, fault: 'code', code: 503, remaining: -1 }, state.environments)) }, 'Add rule'),
      el('button', { type: 'button', id: 'applyFaults', onclick: apply }, 'Apply')),
    status);
}

async function renderLog(environment) {
  const { data } = await api('GET', `/api/log?lines=200&env=${encodeURIComponent(environment)}`);
  show(el('h1', {}, `Request log: ${environment}`),
    el('p', {}, el('button', { class: 'secondary', id: 'refreshLog', onclick: render }, 'Refresh'), ' newest first'),
    data.has_request_log ? null : message('No request log: start the back-end with --log FILE.', false),
    table(['time', 'method', 'path', 'player', 'code', 'fault', 'ms'], data.lines.slice().reverse().map((line) => [
      when(line.time), line.method, el('td', { class: 'code' }, line.path), el('td', { class: 'code' }, line.player),
      line.code, line.fault ? el('span', { class: 'bad' }, line.fault) : '', milliseconds(line.ms)])));
}

async function renderAudit() {
  const { data } = await api('GET', '/api/audit?limit=200');
  show(el('h1', {}, 'Audit log'),
    el('p', { class: 'muted' }, `${data.total} change(s), newest first.`),
    table(['time', 'who', 'session', 'environment', 'what', 'target', 'before', 'after'], data.entries.map((entry) => [
      when(entry.time), entry.who, el('td', { class: 'code' }, entry.session), entry.environment || 'all', entry.what,
      el('td', { class: 'code' }, entry.target), el('td', { class: 'code' }, jsonText(entry.before)),
      el('td', { class: 'code' }, jsonText(entry.after))])));
}

async function render() {
  if (!state.csrf) {
    const session = await api('GET', '/api/session').catch(() => null);
    if (!session || !session.ok || !session.data.signed_in) return renderSignIn();
    state.csrf = session.data.csrf;
    state.who = session.data.who;
    const environments = await api('GET', '/api/environments');
    if (environments.ok) state.environments = environments.data.environments;
  }
  const current = route();
  drawHeader(current);
  try {
    if (current.page === 'overview') await renderOverview(current.environment);
    else if (current.page === 'players' && current.rest[0] === '@') await renderPlayer(current.environment, current.rest[1] || '');
    else if (current.page === 'players') await renderPlayers(current.environment, current.rest);
    else if (current.page === 'settings') await renderSettings(current.environment);
    else if (current.page === 'abtests') await renderAbTests(current.environment);
    else if (current.page === 'faults') await renderFaults(current.environment);
    else if (current.page === 'log') await renderLog(current.environment);
    else if (current.page === 'audit') await renderAudit();
  } catch (error) {
    if (error.message !== 'signed out') show(message('The page could not be drawn: ' + error.message, false));
  }
  document.body.setAttribute('data-page', current.page);
  return undefined;
}

window.addEventListener('hashchange', render);
document.addEventListener('DOMContentLoaded', render);
