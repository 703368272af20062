// Lighthouse (npm, pinned) on Debian's chromium, its mobile preset, against the page served by
// nginx with the compressed copies (node lighthouse.mjs): accessibility and best practices must
// score 100; the performance score is printed for the bench. Failed audits are named.
//   TARVOLIN_WEB_DIR  the built page (build/web)
//   TARVOLIN_WEB_OUT  nginx's and the browser's folders
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import lighthouse from 'lighthouse';
import { close_browser, launch } from './browsers.mjs';
import { nginx } from './nginx.mjs';

// Runs Lighthouse once on the page in web_dir, nginx's and the browser's files in folder (the
// bench takes its performance score from here too): { scores: {category: 0..100}, failed:
// {category: [audit ids]}, version }.
export async function audit(web_dir, folder) {
  const host = await nginx(web_dir, join(folder, 'nginx'));
  const browser = await launch('chromium', folder);
  try {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const { lhr } = await lighthouse(host.url, {
      port, logLevel: 'error', onlyCategories: ['performance', 'accessibility', 'best-practices'],
    });
    const scores = {}, failed = {};
    for (const [id, category] of Object.entries(lhr.categories)) {
      scores[id] = Math.round(category.score * 100);
      failed[id] = category.auditRefs.filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null &&
                                              lhr.audits[ref.id].score < 1).map((ref) => ref.id);
    }
    return { scores, failed, version: lhr.lighthouseVersion };
  } finally {
    await close_browser(browser);
    await host.close();
  }
}

if (process.argv[1] === import.meta.filename) {
  test('Lighthouse: accessibility and best practices at 100', async () => {
    const result = await audit(process.env.TARVOLIN_WEB_DIR, join(process.env.TARVOLIN_WEB_OUT, 'lighthouse'));
    console.log(`# Lighthouse ${result.version}: ${JSON.stringify(result.scores)}`);
    for (const category of ['accessibility', 'best-practices'])
      assert.deepEqual([result.scores[category], result.failed[category]], [100, []], category);
  });
}
