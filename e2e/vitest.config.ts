import { defineConfig } from 'vitest/config';

// Each file starts its own X server and app; two cores cannot run several at once.
export default defineConfig({
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // The real app under a loaded machine can miss a deadline once; a second failure is a fault.
    retry: 1,
  },
});
