'use strict';
// The ticks of the spoiler tabs that "Open spoiler" opens. Such a tab shows a blob: URL, and a
// blob: document made by a page opened from disk gets no local storage of its own: the tab
// sends its ticks here, and this page keeps them in its own storage (or, when it has none, for
// as long as it stays open) under the tab's key, which names the run's seed hash.
const spoilerTabs = new Set();
const spoilerTicksInMemory = new Map();

function spoilerTicksStore() {
  try {
    const probe = 'orvanta-spoiler-ticks:probe';
    window.localStorage.setItem(probe, '1');
    window.localStorage.removeItem(probe);
    return window.localStorage;
  } catch (error) {
    return null;
  }
}

function keepSpoilerTicks(tab) {
  if (tab) spoilerTabs.add(tab);
}

window.addEventListener('message', (event) => {
  const m = event.data;
  if (!spoilerTabs.has(event.source) || !m || typeof m.key !== 'string' ||
      !m.key.startsWith('orvanta-spoiler-ticks:')) {
    return;
  }
  const store = spoilerTicksStore();
  if (m.type === 'orvanta-ticks-save' && Array.isArray(m.ticks)) {
    const ticks = m.ticks.filter((t) => typeof t === 'string');
    if (store) {
      if (ticks.length) store.setItem(m.key, JSON.stringify(ticks));
      else store.removeItem(m.key);
    } else {
      spoilerTicksInMemory.set(m.key, ticks);
    }
  } else if (m.type === 'orvanta-ticks-load') {
    let ticks = spoilerTicksInMemory.get(m.key) || [];
    if (store) {
      try {
        ticks = JSON.parse(store.getItem(m.key) || '[]');
      } catch (error) {
        ticks = [];
      }
    }
    event.source.postMessage(
        {type: 'orvanta-ticks', key: m.key, ticks, kept: store ? 'storage' : 'memory'}, '*');
  }
});
