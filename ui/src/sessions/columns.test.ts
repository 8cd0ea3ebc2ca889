import { expect, it } from 'vitest';
import { sessionColumns } from './columns';

it('has the cost column only while costs are shown', () => {
  expect(sessionColumns(true).map((c) => c.header)).toEqual(['Grade', 'When', 'Project', 'Turns', 'Duration', 'Tokens', 'Est. cost', 'Source']);
  expect(sessionColumns(false).map((c) => c.header)).toEqual(['Grade', 'When', 'Project', 'Turns', 'Duration', 'Tokens', 'Source']);
});
