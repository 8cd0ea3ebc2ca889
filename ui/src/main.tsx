import { render } from 'preact';

function App() {
  return <main>Tallywise</main>;
}

render(<App />, document.getElementById('app')!);
