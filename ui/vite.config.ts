/// <reference types="vitest/config" />
import { fileURLToPath, URL } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { createServer, defineConfig, type Plugin } from "vite";

const alias = { "@": fileURLToPath(new URL("./src", import.meta.url)) };

/**
 * Writes the sign-in screen into index.html as plain HTML (see `renderSignInShell`): the form is
 * drawn with the page, before the script that takes it over has loaded and run.
 */
function signInShell(): Plugin {
  return {
    name: "sign-in-shell",
    apply: "build",
    async transformIndexHtml(html) {
      const server = await createServer({
        configFile: false,
        root: fileURLToPath(new URL(".", import.meta.url)),
        resolve: { alias },
        server: { middlewareMode: true, hmr: false, ws: false },
        appType: "custom",
        logLevel: "error",
      });
      try {
        const { renderSignInShell } = (await server.ssrLoadModule(
          "/src/shell/sign-in-shell.tsx",
        )) as {
          renderSignInShell: () => string;
        };
        const marker = "<!--sign-in-shell-->";
        if (!html.includes(marker)) throw new Error("index.html has no " + marker);
        return html.replace(marker, renderSignInShell());
      } finally {
        await server.close();
      }
    },
  };
}

// Screens are split into chunks loaded with their routes, so the sign-in form and the shell
// start without the charts, tables and date pickers; the host embeds every file of
// dist/assets. Styles stay one sheet: a screen never waits for its own CSS.
export default defineConfig({
  plugins: [react(), tailwindcss(), signInShell()],
  resolve: { alias },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 100_000,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    css: false,
    // Form tests type character by character; on a busy two-core CI machine the default 5 s
    // is too tight.
    testTimeout: 20_000,
  },
});
