import { describe, expect, it } from 'vitest';
import { summaryFixture } from '../testing/fakeHistory';
import { sessionRow } from './sessionRows';
import { createSessionsModel } from './sessionsModel';

const row = (project: string, endTs: number) => sessionRow(summaryFixture({ project, path: `/${project}`, endTs }), 90, 'A');

describe('createSessionsModel', () => {
  it('takes the rows of a scan that ended while it is shown, keeping the filter, the sort and the open detail', () => {
    const model = createSessionsModel([row('alpha', 1), row('beta', 2), row('beta2', 3)]);
    model.search.value = 'beta';
    model.clickHeader('project');
    model.selected.value = model.shown.value[0].session;
    model.setRows([row('beta3', 4), row('alpha', 1), row('beta', 2)]);
    expect(model.shown.value.map((r) => r.session.project)).toEqual(['beta', 'beta3']);
    expect(model.selected.value?.project).toBe('beta');
  });
});
